// The network helpers of the shared library: network-file keys, the resolver
// file, mask and gateway checks, the IoT module's networking mode and the
// host build's interface leases.

#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "UtilsHelper.h"

#include <QtTest>

#include <cstring>

// Runs the network helpers of UtilsHelper against literal inputs and files laid out under a
// temporary panel root. Four checks are table-driven: a _data slot fills the rows, and the slot of
// the same name fetches one row at a time and compares the return code together with the buffer or
// file left behind. The IoT and lease checks are single sequences whose steps build on the files
// written before them. Tests that touch files create their own PanelRootDir first, so the fixed
// paths such as /etc/resolv.conf resolve inside it.
class tst_UtilsHelperNet : public QObject
{
    Q_OBJECT

private slots:
    void netCfgValue_data();
    void netCfgValue();
    void resolverFile_data();
    void resolverFile();
    void subnetMask_data();
    void subnetMask();
    void gateway_data();
    void gateway();
    void iotLinkMode();
    void hostLease();

private:
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
};

void tst_UtilsHelperNet::netCfgValue_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("value");

    // The text has no final line break, so the IPADDR value is ended only by the string's
    // terminator.
    const QByteArray conf("BOOTPROTO=static\nIPADDR=192.0.2.10");
    QTest::newRow("first key") << conf << QByteArray("BOOTPROTO") << 64 << 0 << QByteArray("static");
    QTest::newRow("last line without break") << conf << QByteArray("IPADDR") << 64 << 0 << QByteArray("192.0.2.10");
    QTest::newRow("absent") << conf << QByteArray("GATEWAY") << 64 << -1 << QByteArray();
    // IPADDR1 stands first, so a plain prefix match would return 10.0.0.1. The second line also
    // requires the blanks around the equals sign and the trailing blank and carriage return to be
    // trimmed.
    QTest::newRow("a longer key is another key")
        << QByteArray("IPADDR1=10.0.0.1\nIPADDR = 10.0.0.2 \r\n") << QByteArray("IPADDR") << 64 << 0
        << QByteArray("10.0.0.2");
    // A size of 5 holds four characters and the terminator, hence "192."; a cut value still counts
    // as found and returns 0.
    QTest::newRow("cut to the buffer") << conf << QByteArray("IPADDR") << 5 << 0 << QByteArray("192.");
}

void tst_UtilsHelperNet::netCfgValue()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, key);
    QFETCH(int, size);
    QFETCH(int, result);
    QFETCH(QByteArray, value);
    char buffer[80];
    // The filler makes a stray write visible at buffer[size], so a row's size must stay below 80.
    // It also means the absent key has to leave an empty string: without a terminator the
    // comparison would read a run of x.
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(UtilsHelper::GetNetCfgValue(text.constData(), key.constData(), buffer, size), result);
    QCOMPARE(QByteArray(buffer), value);
    QCOMPARE(buffer[size], 'x');   // never past the buffer
    QCOMPARE(UtilsHelper::GetNetCfgValue(nullptr, "IPADDR", buffer), -1);
}

void tst_UtilsHelperNet::resolverFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("dns1");
    QTest::addColumn<QString>("dns2");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("file");

    // Must match the text resolverFile() writes before each call, since the refused rows expect
    // the file back unchanged.
    const QByteArray old("nameserver 9.9.9.9\n");
    QTest::newRow("two servers") << 1 << "192.0.2.53" << "198.51.100.53" << 0
                                 << QByteArray("nameserver 192.0.2.53\nnameserver 198.51.100.53\n");
    QTest::newRow("an empty one left out") << 1 << "" << "192.0.2.53" << 0 << QByteArray("nameserver 192.0.2.53\n");
    QTest::newRow("a line break adds no line") << 1 << "192.0.2.53\nnameserver 1.1.1.1" << "" << -1 << old;
    // One bad address refuses the whole call: the valid first server isn't written either.
    QTest::newRow("no address") << 1 << "192.0.2.53" << "300.1.1.1" << -1 << old;
    QTest::newRow("automatic removes it") << 0 << "192.0.2.53" << "" << 0 << QByteArray("<none>");
}

void tst_UtilsHelperNet::resolverFile()
{
    QFETCH(int, mode);
    QFETCH(QString, dns1);
    QFETCH(QString, dns2);
    QFETCH(int, result);
    QFETCH(QByteArray, file);
    PanelRootDir root;
    QVERIFY(root.writeFile(QStringLiteral("/etc/resolv.conf"), "nameserver 9.9.9.9\n"));
    QCOMPARE(UtilsHelper::SetDNS(mode, dns1, dns2), result);
    QCOMPARE(readFile(root.filePath(QStringLiteral("/etc/resolv.conf"))), file);
    // The first call has already deleted the file here, so this one shows that removing a missing
    // file still counts as success.
    if (mode != 1)
        QCOMPARE(UtilsHelper::SetDNS(mode, QString(), QString()), 0);   // nothing to remove
}

void tst_UtilsHelperNet::subnetMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("valid");

    QTest::newRow("/24") << "255.255.255.0" << true;
    QTest::newRow("/30") << "255.255.255.252" << true;
    QTest::newRow("/1") << "128.0.0.0" << true;
    // The one bits must be contiguous from the left; here a zero byte is followed by ones.
    QTest::newRow("gap") << "255.0.255.0" << false;
    // The two extremes are refused although their bits are contiguous: one leaves no network part,
    // the other no host part.
    QTest::newRow("none") << "0.0.0.0" << false;
    QTest::newRow("all") << "255.255.255.255" << false;
    QTest::newRow("three parts") << "255.255.255" << false;
}

void tst_UtilsHelperNet::subnetMask()
{
    QFETCH(QString, mask);
    QFETCH(bool, valid);
    QCOMPARE(UtilsHelper::judgeSubnetMask(mask), valid);
}

void tst_UtilsHelperNet::gateway_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<bool>("valid");

    QTest::newRow("in the subnet") << "255.255.255.0" << "192.0.2.1" << true;
    QTest::newRow("other subnet") << "255.255.255.0" << "198.51.100.1" << false;
    QTest::newRow("network") << "255.255.255.0" << "192.0.2.0" << false;
    QTest::newRow("broadcast") << "255.255.255.0" << "192.0.2.255" << false;
    QTest::newRow("own address") << "255.255.255.0" << "192.0.2.10" << false;
    QTest::newRow("wider mask") << "255.255.0.0" << "192.0.7.1" << true;
    // The gateway itself would fit, so the refusal has to come from the mask.
    QTest::newRow("bad mask") << "255.0.255.0" << "192.0.2.1" << false;
}

void tst_UtilsHelperNet::gateway()
{
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(bool, valid);
    QCOMPARE(UtilsHelper::judgeGateWay(QStringLiteral("192.0.2.10"), mask, gateway), valid);
}

void tst_UtilsHelperNet::iotLinkMode()
{
    PanelRootDir root;
    QVERIFY(root.makeDir(QStringLiteral("/home/velantra/default")));
    HMIMetaInfo::setProjectPath(root.filePath(QStringLiteral("/home/velantra/default")));
    // Neither the project nor /etc has an iot.ini yet, and a missing setting reads as -1.
    QCOMPARE(UtilsHelper::GetIotLinkMod(), -1);
    QCOMPARE(UtilsHelper::SetIotLinkMod(3), 0);
    QCOMPARE(UtilsHelper::GetIotLinkMod(), 3);
    // Refused values must not disturb the stored mode, which is why 3 is read back after both
    // attempts.
    QCOMPARE(UtilsHelper::SetIotLinkMod(4), -1);
    QCOMPARE(UtilsHelper::SetIotLinkMod(0), -1);
    QCOMPARE(UtilsHelper::GetIotLinkMod(), 3);
    QVERIFY(readFile(root.filePath(QStringLiteral("/etc/iot.ini"))).contains("LinkMode=3"));

    // A project with its own iot.ini: that file is read, both are written.
    const QString projectIni = root.filePath(QStringLiteral("/home/velantra/default/iot.ini"));
    QVERIFY(root.writeFile(QStringLiteral("/home/velantra/default/iot.ini"), "[General]\nNTP=true\nLinkMode=7\n"));
    // The project file wins even when its value is unusable: 7 is out of range and gives -1,
    // without falling back to the 3 still held in /etc/iot.ini.
    QCOMPARE(UtilsHelper::GetIotLinkMod(), -1);
    QCOMPARE(UtilsHelper::SetIotLinkMod(2), 0);
    QCOMPARE(UtilsHelper::GetIotLinkMod(), 2);
    QVERIFY(readFile(projectIni).contains("LinkMode=2"));
    // Setting the mode must keep the other keys of an existing file.
    QVERIFY(readFile(projectIni).contains("NTP=true"));
    QVERIFY(readFile(root.filePath(QStringLiteral("/etc/iot.ini"))).contains("LinkMode=2"));
    // The project path is static state that outlives this test, and the directory it names belongs
    // to the local root.
    HMIMetaInfo::setProjectPath(QString());
}

void tst_UtilsHelperNet::hostLease()
{
    PanelRootDir root;
    QVERIFY(root.writeFile(QStringLiteral("/run/netif/eth7"),
                           "MAC=02:00:5e:10:00:01\nIPADDR=192.0.2.10\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"));
    unsigned char mac[6], ip[4], mask[4], gw[4];
    QCOMPARE(UtilsHelper::GetNetConfig("eth7", mac, ip, mask, gw), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(mac), 6).toHex(':'), QByteArray("02:00:5e:10:00:01"));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(ip), 4), QByteArray("\xc0\x00\x02\x0a", 4));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(mask), 4), QByteArray("\xff\xff\xff\x00", 4));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(gw), 4), QByteArray("\xc0\x00\x02\x01", 4));

    // A name that is no interface name never reaches a path.
    QVERIFY(root.writeFile(QStringLiteral("/run/eth8"), "IPADDR=10.0.0.1\n"));
    // Joined to /run/netif, this name would lead to /run/eth8, which exists with a readable
    // address. The failure therefore has to come from the name check and not from a missing file.
    QVERIFY(UtilsHelper::GetNetConfig("../eth8", nullptr, ip, nullptr, nullptr) != 0);
}

QTEST_GUILESS_MAIN(tst_UtilsHelperNet)
#include "tst_UtilsHelperNet.moc"
