// The system registers of one status pass, driven pass by pass with a fake
// board clock and a fake service: no thread, no timing.
#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "StatusFakes.h"
#include "SystemRegisterPublisher.h"

#include <QtTest/QtTest>

#include <memory>

// The publisher is called directly, either through pass(), which spreads the work over several
// calls, or through the single publish functions. It gets no shared memory here, so idle time
// depends on the service flag and the fake clock alone.
class SystemRegisterPublisherTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startRegisters();
    void clockRegisters_data();
    void clockRegisters();
    void clockLeftAloneWithoutLocalTime();
    void idleTime_data();
    void idleTime();
    void commandWord_data();
    void commandWord();
    void memoryAlarm_data();
    void memoryAlarm();
    void loadRegisters();
    void boardRegisters_data();
    void boardRegisters();
    void networkBlocks();
    void iotAddressReportAndConflicts_data();
    void iotAddressReportAndConflicts();
    void iotRegisters();

private:
    void writeWord(int address, quint16 value);
    // Moves the fake clock by milliseconds; a negative step plays a clock that was set back.
    void advance(qint64 ms) { m_board->setNow(m_board->currentDateTime().addMSecs(ms)); }

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PRO_RuntimeServer> m_server;
    std::unique_ptr<FakeBoard> m_board;
    std::unique_ptr<FakeLink> m_link;
    std::unique_ptr<SystemRegisterPublisher> m_publisher;
};

void SystemRegisterPublisherTest::init()
{
    m_root = std::make_unique<PanelRootDir>();
    HMIMetaInfo::setProjectPath(m_root->path());
    m_server = std::make_unique<PRO_RuntimeServer>(QByteArray(), nullptr);
    m_board = std::make_unique<FakeBoard>();
    m_link = std::make_unique<FakeLink>();
    // Built last, because it is handed the server, link and board created above; cleanup releases
    // it first for the same reason.
    m_publisher = std::make_unique<SystemRegisterPublisher>(*m_server, *m_link, *m_board, nullptr);
}

void SystemRegisterPublisherTest::cleanup()
{
    m_publisher.reset();
    m_link.reset();
    m_board.reset();
    m_server.reset();
    m_root.reset();
}

// Writes as the system does (last argument true), which the protected registers need. Lengths and
// the result are in bytes, so one word gives 2. The tests use it to plant marks that show whether
// the publisher touched a register.
void SystemRegisterPublisherTest::writeWord(int address, quint16 value)
{
    RegAddr addr;
    addr.address = address;
    QCOMPARE(m_server->writeRegisters(addr, &value, 2, true), 2);
}

void SystemRegisterPublisherTest::startRegisters()
{
    ComPortInfo com2;
    com2.mode = 1;
    com2.baudRate = 115200;
    com2.dataBits = 8;
    com2.parity = 2;
    com2.stopBits = 1;
    m_link->ports.insert(2, com2);
    // Two marks with opposite aims: 77 lies in a register that the start must reset to 0, 55 in
    // the block of a port without a configuration, which must be left alone.
    writeWord(9175, 77);
    writeWord(9197, 55);

    m_publisher->writeStartRegisters();

    QCOMPARE(readWords(*m_server, 9105, 1).at(0), quint16(114));
    QCOMPARE(readText(*m_server, 9106, 20), QByteArray("SerialNumber:0"));
    QCOMPARE(readText(*m_server, 9126, 12), QByteArray("1.4.0.76"));
    QCOMPARE(readText(*m_server, 9138, 12), QByteArray("1.4.0.76"));
    QCOMPARE(readText(*m_server, 9150, 12), QByteArray("5.1"));
    QCOMPARE(readText(*m_server, 9162, 12), QByteArray("0.0"));
    QCOMPARE(readWords(*m_server, 9174, 3), (QVector<quint16>{ 0, 0, 0 }));
    // Mode, baud rate in two words, data bits, parity and stop bits. 115200 is 0x1C200, so the low
    // word 0xC200 comes first and the high word 1 after it.
    QCOMPARE(readWords(*m_server, 9209, 6), (QVector<quint16>{ 1, 0xC200, 1, 8, 2, 1 }));
    QCOMPARE(readWords(*m_server, 9197, 1).at(0), quint16(55)); // COM1 unknown: untouched
}

void SystemRegisterPublisherTest::clockRegisters_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QVector<quint16>>("words");
    // Qt numbers the weekdays from 1 to 7 with Sunday as 7, while the register wants 0 for Sunday;
    // the other days keep their number.
    QTest::newRow("sunday is 0") << QDateTime(QDate(2024, 3, 10), QTime(23, 59, 58))
                                 << QVector<quint16>{ 2024, 3, 10, 23, 59, 58, 0 };
    QTest::newRow("saturday is 6") << QDateTime(QDate(2024, 3, 16), QTime(0, 0, 1))
                                   << QVector<quint16>{ 2024, 3, 16, 0, 0, 1, 6 };
    QTest::newRow("leap day") << QDateTime(QDate(2028, 2, 29), QTime(7, 8, 9))
                              << QVector<quint16>{ 2028, 2, 29, 7, 8, 9, 2 };
}

void SystemRegisterPublisherTest::clockRegisters()
{
    QFETCH(QDateTime, now);
    QFETCH(QVector<quint16>, words);
    m_board->setNow(now);
    // The clock is not written on each pass. Running a full interval of passes makes sure that its
    // turn has come once, wherever in the interval it lies.
    for (int i = 0; i < SystemRegisterPublisher::ClockPassInterval; ++i)
        m_publisher->pass();
    QCOMPARE(readWords(*m_server, 9000, 7), words);
}

// An invalid date and time stands for a board that cannot tell the time. The mark 1999 must
// survive, as writing would put a meaningless date into the clock words, and the idle time must
// stay 0.
void SystemRegisterPublisherTest::clockLeftAloneWithoutLocalTime()
{
    writeWord(9000, 1999);
    m_board->setNow(QDateTime());
    m_publisher->publishClock();
    QCOMPARE(readWords(*m_server, 9000, 1).at(0), quint16(1999));
    QCOMPARE(readWords(*m_server, 10056, 4), (QVector<quint16>{ 0, 0, 0, 0 }));
}

void SystemRegisterPublisherTest::idleTime_data()
{
    QTest::addColumn<QVector<int>>("steps"); // ms between two clock passes; 0 marks a user operation
    QTest::addColumn<quint64>("idle");
    QTest::newRow("whole seconds") << QVector<int>{ 1000, 1000, 1000 } << quint64(3);
    // Milliseconds are carried over between passes: 1500 and 1500 give 3 seconds, whereas cutting
    // each step to whole seconds would give 2.
    QTest::newRow("remainder carries") << QVector<int>{ 1500, 1500 } << quint64(3);
    QTest::newRow("4.999 s counts") << QVector<int>{ 4999 } << quint64(4);
    // A step of 5000 ms is taken as a change of the clock and not as time passed, while 4999 ms in
    // the row above still counts. Of 1000, 5000 and 1000 ms just 2 seconds remain; a step
    // backwards is left out in the same way.
    QTest::newRow("step of 5 s adds nothing") << QVector<int>{ 1000, 5000, 1000 } << quint64(2);
    QTest::newRow("clock set back adds nothing") << QVector<int>{ 1000, -3000, 1000 } << quint64(2);
    QTest::newRow("user operation restarts") << QVector<int>{ 1000, 1000, 0, 1000 } << quint64(1);
}

void SystemRegisterPublisherTest::idleTime()
{
    QFETCH(QVector<int>, steps);
    QFETCH(quint64, idle);
    m_publisher->publishClock(); // first pass: nothing to measure against
    for (int step : steps) {
        if (step == 0) {
            m_link->userOperation = true;
            // The clock still moves on by a second with the user operation. That second is not
            // counted: after 1000, 1000, operation and 1000 the idle time is 1.
            step = 1000;
        }
        advance(step);
        m_publisher->publishClock();
    }
    QCOMPARE(m_publisher->idleSeconds(), idle);
    QVERIFY(!m_link->userOperation); // the service flag was cleared
    const QVector<quint16> words = readWords(*m_server, 10056, 4);
    // The 64-bit count is spread over four words with the lowest first, so it is put together
    // again with shifts of 16, 32 and 48.
    QCOMPARE(quint64(words[0]) | quint64(words[1]) << 16 | quint64(words[2]) << 32 | quint64(words[3]) << 48, idle);
}

// The value 0x8000 makes sure that the word is compared with 0 and not with 1, nor tested by its
// lowest bit.
void SystemRegisterPublisherTest::commandWord_data()
{
    QTest::addColumn<quint16>("command");
    QTest::addColumn<int>("resets");
    QTest::newRow("zero: nothing") << quint16(0) << 0;
    QTest::newRow("one resets") << quint16(1) << 1;
    QTest::newRow("any nonzero resets") << quint16(0x8000) << 1;
}

void SystemRegisterPublisherTest::commandWord()
{
    QFETCH(quint16, command);
    QFETCH(int, resets);
    // A master (not a system write) may set the command word.
    RegAddr addr;
    addr.address = SystemRegisterPublisher::CommandWord;
    // The last argument false marks a write from outside. The command word has to accept it
    // although it lies among the system registers.
    QCOMPARE(m_server->writeRegisters(addr, &command, 2, false), 2);
    m_publisher->pass();
    QCOMPARE(m_link->resets.load(), resets);
    QCOMPARE(readWords(*m_server, 9999, 1).at(0), quint16(0));
    m_publisher->pass();
    // The second pass finds the word cleared and must not reset again; without the clearing, one
    // command would reset the connections on each pass.
    QCOMPARE(m_link->resets.load(), resets); // cleared: once only
}

// Two thresholds keep the alarm from flickering. It is raised at 95 and can be raised again only
// after the usage has come down to 50: in 95, 60, 50, 95 the third value re-arms it, whereas 51 is
// not low enough.
void SystemRegisterPublisherTest::memoryAlarm_data()
{
    QTest::addColumn<QVector<int>>("usages");
    QTest::addColumn<int>("alarms");
    QTest::newRow("95, 60, 50, 95: raised twice") << QVector<int>{ 95, 60, 50, 95 } << 2;
    QTest::newRow("stays high: once") << QVector<int>{ 95, 99, 96 } << 1;
    QTest::newRow("51 does not re-arm") << QVector<int>{ 95, 51, 95 } << 1;
    QTest::newRow("94 is no shortage") << QVector<int>{ 94, 90 } << 0;
    // A usage of -1 means that it could not be measured, and must not raise the alarm.
    QTest::newRow("unmeasurable is no shortage") << QVector<int>{ -1, -1 } << 0;
}

void SystemRegisterPublisherTest::memoryAlarm()
{
    QFETCH(QVector<int>, usages);
    QFETCH(int, alarms);
    for (int usage : usages) {
        m_board->memory = usage;
        m_publisher->publishSlowRegisters();
    }
    QCOMPARE(m_link->alarms.size(), alarms);
    for (const FakeLink::Alarm &a : qAsConst(m_link->alarms)) {
        QCOMPARE(a.id, 100023);
        QCOMPARE(a.content, QStringLiteral("__#ARG#__"));
    }
}

void SystemRegisterPublisherTest::loadRegisters()
{
    // The registers hold whole minutes, so the 59 extra seconds are dropped. 70000 minutes do not
    // fit into one word: 70000 is 0x11170, giving the low word 0x1170 and the high word 1.
    m_board->uptime = qint64(70000) * 60 + 59;
    m_board->cpu = 12;
    m_board->memory = 45;
    m_board->flash = 67;
    // The load values belong to the slow registers, so a full interval of passes is needed before
    // they are sure to be written.
    for (int i = 0; i < SystemRegisterPublisher::SlowPassInterval; ++i)
        m_publisher->pass();
    QCOMPARE(readWords(*m_server, 9174, 4), (QVector<quint16>{ 12, 45, 0x1170, 1 }));
    QCOMPARE(readWords(*m_server, 9365, 1).at(0), quint16(67));
}

void SystemRegisterPublisherTest::boardRegisters_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("written");
    QTest::newRow("T113") << QStringLiteral("/etc/HMI_T113") << true;
    QTest::newRow("KR5150P") << QStringLiteral("/etc/HMI_KR5150P") << true;
    QTest::newRow("other board") << QStringLiteral("/etc/HMI_OTHER") << false;
}

// Marker files on the board decide whether the voltage and the flash capacity are published. The
// expected 3100 and 512 are the defaults of FakeBoard, with the capacity turned from bytes into
// MiB; on another board both words stay 0.
void SystemRegisterPublisherTest::boardRegisters()
{
    QFETCH(QString, marker);
    QFETCH(bool, written);
    m_board->files << marker;
    m_publisher->publishSlowRegisters();
    const QVector<quint16> expected = written ? QVector<quint16>{ 3100, 512 } : QVector<quint16>{ 0, 0 };
    QCOMPARE(readWords(*m_server, 10050, 2), expected);
}

void SystemRegisterPublisherTest::networkBlocks()
{
    BoardStatusSource::InterfaceConfig eth0 = { { 0x00, 0x1a, 0x2b, 0xfc, 0xde, 0x0f },
                                                { 192, 168, 100, 200 },
                                                { 255, 255, 255, 0 },
                                                { 192, 168, 100, 1 } };
    m_board->interfaces.insert("eth0", eth0);
    std::strcpy(m_board->dns.first, "8.8.8.8");
    std::strcpy(m_board->dns.second, "255.255.255.255");
    // A mark in the first word of the eth1 block, which has to stay while that interface is
    // absent.
    writeWord(10000, 0x4141);

    m_publisher->publishSlowRegisters();

    // A text field takes 12 words, so the next one starts 12 addresses further. The hardware
    // address is written in lower case with two digits per byte, so 0x00 and 0x0f keep their
    // leading zero.
    QCOMPARE(readText(*m_server, 9007, 12), QByteArray("00:1a:2b:fc:de:0f"));
    QCOMPARE(readText(*m_server, 9019, 12), QByteArray("192.168.100.200"));
    QCOMPARE(readText(*m_server, 9031, 12), QByteArray("255.255.255.0"));
    QCOMPARE(readText(*m_server, 9043, 12), QByteArray("192.168.100.1"));
    QCOMPARE(readText(*m_server, 9055, 12), QByteArray("8.8.8.8"));
    QCOMPARE(readText(*m_server, 9067, 12), QByteArray("255.255.255.255"));
    QCOMPARE(readWords(*m_server, 10000, 1).at(0), quint16(0x4141)); // eth1 absent: untouched
    QVERIFY(m_link->iotCommands.isEmpty());                            // not an IoT panel

    m_board->interfaces.insert("eth1", eth0);
    m_publisher->publishSlowRegisters();
    QCOMPARE(readText(*m_server, 10000, 12), QByteArray("00:1a:2b:fc:de:0f"));
    // The eth1 block has the same layout as that of eth0: the gateway lies 36 words after the
    // hardware address, here at 10036 and there at 9043.
    QCOMPARE(readText(*m_server, 10036, 12), QByteArray("192.168.100.1"));
}

void SystemRegisterPublisherTest::iotAddressReportAndConflicts_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("eth0Alarms");
    QTest::addColumn<int>("eth1Alarms");
    // The device type decides which interfaces are checked for conflicts. A checked interface
    // gives two alarms over the test, one when the conflict occurs and one when it is released.
    QTest::newRow("A40i IoT board: both") << 120 << 2 << 2;
    QTest::newRow("A40i board: eth0 only") << 114 << 2 << 0;
    QTest::newRow("T113 board: none") << 130 << 0 << 0;
}

void SystemRegisterPublisherTest::iotAddressReportAndConflicts()
{
    QFETCH(int, deviceType);
    QFETCH(int, eth0Alarms);
    QFETCH(int, eth1Alarms);
    m_board->type = deviceType;
    // This marker makes the panel an IoT panel; without it no address report is sent, as
    // networkBlocks checks.
    m_board->files << QStringLiteral("/etc/HMI_IOT");
    BoardStatusSource::InterfaceConfig eth0 = { { 1, 2, 3, 4, 5, 6 }, { 10, 0, 0, 5 }, { 255, 0, 0, 0 }, { 10, 0, 0, 1 } };
    BoardStatusSource::InterfaceConfig eth1 = { { 6, 5, 4, 3, 2, 1 }, { 172, 16, 0, 9 }, { 255, 255, 0, 0 }, {} };
    m_board->interfaces.insert("eth0", eth0);
    m_board->interfaces.insert("eth1", eth1);
    std::strcpy(m_board->dns.first, "10.0.0.53");

    m_publisher->publishSlowRegisters();
    m_publisher->publishSlowRegisters();
    QCOMPARE(m_link->iotCommands.size(), 1); // unchanged settings are not sent again
    QCOMPARE(m_link->iotCommands[0].first, quint16(0xCAB1));
    const QByteArray expected = QByteArray::fromHex("010203040506" "0a000005" "ff000000" "0a000001" "0a000035" "00000000");
    QCOMPARE(m_link->iotCommands[0].second, expected);
    QVERIFY(m_link->alarms.isEmpty());

    // Both addresses become controller addresses, then are released.
    m_link->connectionAddresses = { 0x0A000005u, 0xAC100009u };
    m_publisher->publishSlowRegisters();
    // The alarm follows the change and not the state, so a conflict that goes on must stay silent
    // in the second pass.
    m_publisher->publishSlowRegisters(); // no change: no second alarm
    m_link->connectionAddresses.clear();
    m_publisher->publishSlowRegisters();

    QStringList texts;
    for (const FakeLink::Alarm &a : qAsConst(m_link->alarms)) {
        QCOMPARE(a.id, 100211);
        texts << a.content;
    }
    // Half of the expected alarms are occurrences and half are releases: for the board that checks
    // both interfaces, 2 + 2 gives two of each.
    QCOMPARE(texts.count(QStringLiteral("IP address conflict:Occur.")), (eth0Alarms + eth1Alarms) / 2);
    QCOMPARE(texts.count(QStringLiteral("IP address conflict:Release.")), (eth0Alarms + eth1Alarms) / 2);

    // Changing the last octet from 5 to 6 is enough for a new report, which shows that the
    // settings are compared with the last ones sent.
    eth0.ip[3] = 6;
    m_board->interfaces.insert("eth0", eth0);
    m_publisher->publishSlowRegisters();
    QCOMPARE(m_link->iotCommands.size(), 2); // a changed address is reported
}

void SystemRegisterPublisherTest::iotRegisters()
{
    m_board->files << QStringLiteral("/etc/HMI_IOT");
    // The block is filled by byte offset, as the service delivers it. Each field gets a value of
    // its own, so a wrong offset in the publisher shows up as a wrong number in the registers.
    QByteArray block(StatusServiceLink::IotValueBlockBytes, '\0');
    block[0] = 1;
    block[2] = 3;
    block[3] = char(0xE8); // 2024, little-endian
    block[4] = char(0x07);
    block[5] = 3;
    block[6] = 10;
    block[7] = 9;
    block[8] = 5;
    block[9] = 7;
    block[11] = 11;
    block[12] = 12;
    // A length byte comes before the text. It claims 30 characters, but the register field has
    // room for 20, and copying all of them would run into the words from 9324 on.
    block[13] = 30; // longer than the field: cut to 20 bytes
    for (int i = 0; i < 30; ++i)
        block[14 + i] = char('a' + i % 26);
    block[78] = 4;
    // The low byte comes first: F6 and FF form 0xFFF6, which is -10 as a signed word and must
    // arrive unchanged.
    block[79] = char(0xF6); // -10
    block[80] = char(0xFF);
    block[81] = 2;
    block[789] = 1;
    block.replace(790, 5, "OPC-1");
    // The text is present but its flag is not set, so the field at 9335 must stay empty. The text
    // at 790 has its flag in byte 789 and is published.
    block.replace(725, 5, "unset"); // flag byte 724 is 0: not published
    m_link->iotBlock = block;

    m_publisher->publishSlowRegisters();

    // The hour is written without a leading zero while month, day, minute and second have two
    // digits.
    QCOMPARE(readText(*m_server, 9304, 10), QByteArray("2024/03/10 9:05:07"));
    // The registers do not follow the order of the block: the words come from bytes 11, 12, 0 and
    // 2.
    QCOMPARE(readWords(*m_server, 9300, 4), (QVector<quint16>{ 11, 12, 1, 3 }));
    const QVector<quint16> name = readWords(*m_server, 9314, 10);
    // The shortened name fills all 20 bytes and leaves no room for a NUL, so it is compared
    // through the words and not with readText.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(name.constData()), 20), QByteArray("abcdefghijklmnopqrst"));
    QCOMPARE(readWords(*m_server, 9324, 3), (QVector<quint16>{ 4, 0xFFF6, 2 }));
    QCOMPARE(readText(*m_server, 9345, 10), QByteArray("OPC-1"));
    QCOMPARE(readText(*m_server, 9335, 10), QByteArray());

    // The clock text is written only when its bytes changed.
    writeWord(9304, 0x5858);
    m_publisher->publishSlowRegisters();
    QCOMPARE(readWords(*m_server, 9304, 1).at(0), quint16(0x5858));
    // Changing the second from 7 to 8 is enough to have the text written again, which also
    // replaces the mark.
    m_link->iotBlock[9] = 8;
    m_publisher->publishSlowRegisters();
    QCOMPARE(readText(*m_server, 9304, 10), QByteArray("2024/03/10 9:05:08"));
}

QTEST_GUILESS_MAIN(SystemRegisterPublisherTest)
#include "SystemRegisterPublisherTest.moc"
