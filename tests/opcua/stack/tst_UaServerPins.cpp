#include "UaCertificate.h"
#include "UaServerPins.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <cctype>
#include <climits>

namespace {

// A file name as the pin folder would hold it, without its folder.
QString fileName(const std::string &path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// Letters, digits, '.' and '-' as they are, every other byte as %XX.
QString encoded(const QString &name)
{
    QString out;
    for (const char c : name.toUtf8()) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(uint(static_cast<unsigned char>(c)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

UaCertificate certificate(const std::string &name)
{
    UaCertificateRequest request;
    request.subject.commonName = name;
    request.applicationUri = "urn:test:" + name;
    request.validSeconds = 3600;
    return UaCertificate::createSelfSigned(request, UaPrivateKey::generateRsa(2048));
}

} // namespace

// The pins' file names: a short name keeps the file it always had, a name
// too long for one file name is cut and marked with its hash, and such a
// name is pinned and found again like any other.
class tst_UaServerPins : public QObject
{
    Q_OBJECT

private slots:
    void fileNames_data();
    void fileNames();
    void longEndpointIsPinned();
};

void tst_UaServerPins::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");   // empty: cut and hashed
    QTest::newRow("address and port") << "127.0.0.1:4840" << "127.0.0.1%3A4840.der";
    QTest::newRow("IPv6 with a path") << "[::1]:4840/ua" << "%5B%3A%3A1%5D%3A4840%2Fua.der";
    QTest::newRow("only dots") << ".." << "%2E...der";
    QTest::newRow("a percent sign") << "a%b:1" << "a%25b%3A1.der";
    // 247 characters and ".der", and ".tmp" while it is written: the
    // longest file name there is, kept.
    const QString longest = QStringLiteral("h").repeated(240) + QStringLiteral(":4840");
    QTest::newRow("longest that fits") << longest << QString(longest).replace(':', "%3A") + ".der";
    QTest::newRow("one more") << QStringLiteral("h").repeated(241) + QStringLiteral(":4840") << QString();
    // Cut where an escape would be split: 182 characters kept before '_'.
    QTest::newRow("escape at the cut") << QStringLiteral("h").repeated(181) + QStringLiteral("/").repeated(40) << QString();
    QTest::newRow("encoded beyond the limit") << QStringLiteral("localhost:4840/") + QStringLiteral("~").repeated(90)
                                              << QString();
}

void tst_UaServerPins::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    const UaServerPins pins("/pins");
    const std::string path = pins.pathOfName(name.toStdString());
    QVERIFY(QString::fromStdString(path).startsWith(QLatin1String("/pins/")));
    const QString made = fileName(path);
    if (!file.isEmpty()) {
        QCOMPARE(made, file);
        return;
    }
    QVERIFY2(made.size() <= NAME_MAX - 4, qPrintable(made));
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex());
    QVERIFY2(made.endsWith(QLatin1Char('_') + hash + QStringLiteral(".der")), qPrintable(made));
    // The start is the name's own form, no escape cut in two.
    const QString start = made.left(made.size() - hash.size() - 5);
    QVERIFY2(start.size() >= NAME_MAX - 8 - 1 - hash.size() - 2, qPrintable(start));
    QVERIFY2(encoded(name).startsWith(start), qPrintable(start));
    const int lastEscape = start.lastIndexOf(QLatin1Char('%'));
    QVERIFY2(lastEscape < 0 || lastEscape + 3 <= start.size(), qPrintable(start));
}

// Two long endpoints that differ only at their end are two pins, each found
// again, and a short one beside them keeps its file.
void tst_UaServerPins::longEndpointIsPinned()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const UaServerPins pins(folder.filePath(QStringLiteral("pinned")).toStdString());
    const std::string base = "opc.tcp://127.0.0.1:4840/" + std::string(120, '~');
    const std::string one = base + "/one";
    const std::string two = base + "/two";
    const std::string shortUrl = "opc.tcp://127.0.0.1:4840";
    const UaCertificate first = certificate("first");
    const UaCertificate second = certificate("second");
    QVERIFY(!first.isNull() && !second.isNull());
    QVERIFY(pins.pin(one, first));
    QVERIFY(pins.pin(two, second));
    QVERIFY(pins.pin(shortUrl, first));
    const auto pinned = [&pins](const std::string &url) {
        const std::vector<UaServerPins::Pin> found = pins.pinsOf(url);
        return found.size() == 1 && found.front().state == UaServerPins::State::Pinned ? found.front()
                                                                                        : UaServerPins::Pin();
    };
    QCOMPARE(pinned(one).certificate.der(), first.der());
    QCOMPARE(pinned(two).certificate.der(), second.der());
    QVERIFY(pinned(one).path != pinned(two).path);
    QCOMPARE(fileName(pinned(shortUrl).path), QStringLiteral("127.0.0.1%3A4840.der"));
    QVERIFY(!pins.pinnedOnlyElsewhere(two, second));
    QVERIFY(pins.pinnedOnlyElsewhere(two, first));
}

QTEST_GUILESS_MAIN(tst_UaServerPins)
#include "tst_UaServerPins.moc"
