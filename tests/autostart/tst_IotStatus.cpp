// The supervisor's IoT module status offscreen: the store of the runtime's
// reports (value block, link list, error list) and the status page built on
// it (its cells, rows, messages to the runtime and the menu's entry).

#include "ErrStatus.h"
#include "FaultSummary.h"
#include "HMIMetaInfo.h"
#include "IotSysValue.h"
#include "MainPanel.h"
#include "ModalAcceptor.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "RuntimeSettings.h"
#include "TcpClient.h"
#include "TcpServer.h"
#include "TestTimeScale.h"

#include <QPushButton>
#include <QTableWidget>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// Lays out an error report: the code in two bytes, least significant first, then the state (1
// raises, 0 clears), then the text with no length of its own. Code 5 raised with "first" becomes
// 05 00 01 and the five letters.
QByteArray errorPayload(quint16 code, int state, const QByteArray &text = QByteArray())
{
    QByteArray payload(2, '\0');
    qToLittleEndian(code, payload.data());
    return payload + char(state) + text;
}

// One record of the link list; `address` least significant byte first.
QByteArray linkRecord(int state, const QByteArray &name, int id, int listed, int type, const QByteArray &address)
{
    // The fields have no separators, so their order and widths decide how the record is read. A
    // four-letter name and a four-byte address give 33 bytes; a longer name moves the fields
    // behind it.
    QByteArray out;
    out += char(state);
    out += char(name.size() & 0xFF);
    out += char(name.size() >> 8);
    out += name;
    out += char(id);
    out += char(listed);
    out += QByteArray(2, '\0');
    out += char(3);
    out += QByteArray(3, 'x');
    out += char(type);
    out += QByteArray(7, '\0');
    out += address;
    out += QByteArray(6, '\0');
    return out;
}

// Writes one length byte at the offset and the characters after it. As many bytes are replaced as
// are written, so later fields keep their offsets. The text must fit in the block and its size in
// one byte.
void putText(QByteArray &block, int offset, const QByteArray &text)
{
    block[offset] = char(text.size());
    block.replace(offset + 1, text.size(), text);
}

QStringList rowTexts(const QTableWidget *view, int row)
{
    QStringList texts;
    for (int column = 0; column < view->columnCount(); ++column)
        texts << (view->item(row, column) ? view->item(row, column)->text() : QStringLiteral("<none>"));
    return texts;
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so the root, the
// client and the page are new each time. m_values is not rebuilt in between, so a page test has to
// set the parts of it that it checks.
class tst_IotStatus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void errorList();
    void errorListTrimmed();
    void valueBlock();
    void links_data();
    void links();
    void pageCells_data();
    void pageCells();
    void pageRows();
    void pageMessages();
    void menuEntry_data();
    void menuEntry();

private:
    void showPage(int type);

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<TcpClient> m_runtime;
    IotSysValue m_values;
    std::unique_ptr<FaultSummary> m_page;
    QStringList m_messages;
};

void tst_IotStatus::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")));
    // pageCells and pageRows expect this address and mask: the page takes them from here, not from
    // the value block.
    QVERIFY(m_root->writeFile(QStringLiteral("/run/netif/eth0"),
                              "MAC=02:00:5e:10:00:01\nIPADDR=192.0.2.15\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"));
    const QString socket = m_root->filePath(QStringLiteral("/tmp/channel"));
    QVERIFY2(TcpServer::instance()->listen(socket), qPrintable(TcpServer::instance()->errorString()));
    m_runtime = std::make_unique<TcpClient>(socket);
    connect(m_runtime.get(), &TcpClient::received, this, [this](const QString &name, const QByteArray &) { m_messages << name; });
    // The connection is accepted in the event loop, so a test can count on a listening runtime
    // only after this wait. Clearing the list then starts the test with no messages.
    QTRY_VERIFY_WITH_TIMEOUT(TcpServer::instance()->hasClient(), scaledMs(10000));
    m_messages.clear();
}

// The page goes first, while the store and the server it uses still exist, and the root goes last
// because the install lies inside it. The server and settings classes keep static state that would
// otherwise reach the next test.
void tst_IotStatus::cleanup()
{
    m_page.reset();
    m_runtime.reset();
    TcpServer::setClean();
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    m_install.reset();
    m_root.reset();
}

// The device type is set before the page is built, since it decides which cells and buttons are
// offered. Whatever the first display should contain must be in place before this call.
void tst_IotStatus::showPage(int type)
{
    HMIMetaInfo::setDeviceType(type);
    m_page = std::make_unique<FaultSummary>(&m_values);
    m_page->resize(800, 400);
    m_page->show();
}

// Raised and cleared errors: the number shown, the active count, which row a
// clear stamps; a clear of a code never raised and a payload too short to
// hold a code change nothing.
void tst_IotStatus::errorList()
{
    IotSysValue values;
    values.updateSysErr(errorPayload(0xFFFF, 1, "module lost"));
    values.updateSysErr(errorPayload(5, 1, "first"));
    values.updateSysErr(errorPayload(5, 1, "second"));
    QCOMPARE(values.activeErrors(), 3);
    // One clear ends one raise: the count falls from 3 to 2, and the newest row of code 5,
    // errors[2], gets the time while errors[1] stays open.
    values.updateSysErr(errorPayload(5, 0));
    QCOMPARE(values.activeErrors(), 2);
    values.updateSysErr(errorPayload(77, 0));
    values.updateSysErr(QByteArray("\x05", 1));
    QCOMPARE(values.activeErrors(), 2);
    const QList<ErrStatus *> &errors = values.errors();
    QCOMPARE(errors.size(), 3);
    // The number shown is 100000 plus the code read as unsigned: 0xFFFF gives 165535, where a
    // signed reading would give 99999.
    QCOMPARE(errors[0]->item(ErrStatus::Number)->text(), QStringLiteral("165535"));
    QCOMPARE(errors[0]->item(ErrStatus::Text)->text(), QStringLiteral("module lost"));
    QCOMPARE(errors[1]->item(ErrStatus::Number)->text(), QStringLiteral("100005"));
    QVERIFY(errors[1]->item(ErrStatus::Cleared)->text().isEmpty());
    const QDateTime raised = QDateTime::fromString(errors[2]->item(ErrStatus::Raised)->text(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QDateTime cleared = QDateTime::fromString(errors[2]->item(ErrStatus::Cleared)->text(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(raised.isValid() && cleared.isValid() && cleared >= raised);
    QVERIFY(qAbs(raised.secsTo(QDateTime::currentDateTime())) < 60);
}

// At most 101 errors: the oldest goes first; a code whose entries all went
// still counts down when it is cleared, without stamping another code's row.
void tst_IotStatus::errorListTrimmed()
{
    IotSysValue values;
    // Code 1 and the hundred codes 1000 to 1099 make exactly 101 entries, which reaches the limit
    // without dropping any.
    values.updateSysErr(errorPayload(1, 1));
    for (int code = 1000; code < 1100; ++code)
        values.updateSysErr(errorPayload(quint16(code), 1));
    QCOMPARE(values.errors().size(), 101);
    QCOMPARE(values.errors().first()->item(ErrStatus::Number)->text(), QStringLiteral("100001"));
    // The 102nd raise pushes out code 1. The active count still rises to 102, because it counts
    // raises not yet cleared, not the rows kept.
    values.updateSysErr(errorPayload(2000, 1));
    QCOMPARE(values.errors().size(), 101);
    QCOMPARE(values.errors().first()->item(ErrStatus::Number)->text(), QStringLiteral("101000"));
    QCOMPARE(values.activeErrors(), 102);
    values.updateSysErr(errorPayload(1, 0));
    QCOMPARE(values.activeErrors(), 101);
    for (const ErrStatus *error : values.errors())
        QVERIFY(error->item(ErrStatus::Cleared)->text().isEmpty());
}

// A short block fills the front; text fields stop at their room; length 0
// carries no value; dates without leading zeros.
void tst_IotStatus::valueBlock()
{
    IotSysValue values;
    // Ten bytes more than the store keeps, filled with a nonzero byte so that a field left unset
    // cannot pass for an empty one.
    QByteArray block(IotSysValue::kBlockSize + 10, '\xAA');
    putText(block, IotSysValue::SimNumber, "13800138000");
    block[IotSysValue::Ccid] = char(200);   // longer than its room
    block[IotSysValue::Balance] = 0;
    block[IotSysValue::ModuleState] = char(40);
    // The year is stored low byte first: E8 07 is 0x07E8, or 2024, followed by month 7 and day 2.
    // The last three bytes do not appear in the date text.
    const char endDate[] = { '\xE8', '\x07', 7, 2, 8, 30, 0 };
    block.replace(IotSysValue::EndDate, 7, QByteArray(endDate, 7));
    values.setBlock(block);
    QCOMPARE(values.block().size(), IotSysValue::kBlockSize);
    QCOMPARE(values.textAt(IotSysValue::SimNumber, 64), QStringLiteral("13800138000"));
    QCOMPARE(values.textAt(IotSysValue::Ccid, 64).size(), 64);
    QVERIFY(values.textAt(IotSysValue::Balance, 64).isNull());
    QCOMPARE(values.textAt(IotSysValue::ModuleState, 32).size(), 32);
    QCOMPARE(values.dateTextAt(IotSysValue::EndDate), QStringLiteral("2024-7-2"));

    // A shorter block replaces the earlier one entirely: the bytes from 20 on become zero instead
    // of keeping old content, so the SIM number has length 0 and reads as null.
    values.setBlock(QByteArray(20, '\x01'));
    QCOMPARE(values.block().size(), IotSysValue::kBlockSize);
    QCOMPARE(values.byteAt(IotSysValue::SimSignal), quint8(1));
    QCOMPARE(values.block().mid(20), QByteArray(IotSysValue::kBlockSize - 20, '\0'));
    QVERIFY(values.textAt(IotSysValue::SimNumber, 64).isNull());
}

void tst_IotStatus::links_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("rows");   // id name address connected

    // The address is read from its last byte to its first: 0A 01 A8 C0 gives 192.168.1.10. In the
    // payloads below, a byte with the number of records comes before the records.
    const QByteArray plc = linkRecord(0, "PLC1", 1, 1, 2, QByteArray("\x0A\x01\xA8\xC0", 4));
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("one connected") << QByteArray(1, 1) + plc << QStringList { "1 PLC1 192.168.1.10 1" };
    QTest::newRow("down") << QByteArray(1, 1) + linkRecord(-1, "PLC2", 2, 1, 2, QByteArray("\x02\x00\x00\x0A", 4))
                          << QStringList { "2 PLC2 10.0.0.2 0" };
    // A record that is not listed gives no row but must still be stepped over by its full length,
    // or the PLC record behind it would be misread.
    QTest::newRow("not listed") << QByteArray(1, 2) + linkRecord(0, "hidden", 3, 0, 2, QByteArray(4, '\x01')) + plc
                                << QStringList { "1 PLC1 192.168.1.10 1" };
    QTest::newRow("own port") << QByteArray(1, 1) + linkRecord(0, "HMI", 4, 1, 33, QByteArray(4, '\0'))
                              << QStringList { "4 HMI 192.0.2.15 1" };
    // The count promises two records, but the second lacks its last byte: it is dropped and the
    // complete one before it is kept.
    QTest::newRow("cut short") << QByteArray(1, 2) + plc + plc.left(plc.size() - 1) << QStringList { "1 PLC1 192.168.1.10 1" };
}

void tst_IotStatus::links()
{
    QFETCH(QByteArray, payload);
    IotSysValue values;
    values.setLinkBytes(payload);
    QStringList rows;
    for (const IotSysValue::Link &link : values.links(QStringLiteral("192.0.2.15")))
        rows << QStringLiteral("%1 %2 %3 %4").arg(link.id).arg(link.name, link.address).arg(int(link.connected));
    QTEST(rows, "rows");
}

void tst_IotStatus::pageCells_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("online");
    QTest::addColumn<QStringList>("sys");   // online, SIM status, SIM signal, Wi-Fi mode
    QTest::addColumn<bool>("simButton");
    // Apart from the online byte the three rows use the same block, so the other differences come
    // from the device type: 100 shows the SIM cells and button, 102 the Wi-Fi mode, 122 neither.
    QTest::newRow("4G") << 100 << 1 << QStringList { "Online", "Normal", "23", "" } << true;
    QTest::newRow("Wi-Fi") << 102 << 2 << QStringList { "Offline", "", "", "AP" } << false;
    QTest::newRow("A40i IoT") << 122 << 0 << QStringList { "Offline", "", "", "" } << false;
}

// What the value views show of a block: by the panel's module, texts,
// dates, the panel's own address and a field without value left alone.
void tst_IotStatus::pageCells()
{
    QFETCH(int, type);
    QFETCH(int, online);
    QByteArray block(IotSysValue::kBlockSize, '\0');
    block[IotSysValue::OnlineState] = char(online);
    block[IotSysValue::SimState] = 1;
    block[IotSysValue::SimSignal] = 23;
    block[IotSysValue::WifiMode] = 1;
    putText(block, IotSysValue::UsedFlow, "1.5G");
    putText(block, IotSysValue::RemainFlow, "8.5G");
    putText(block, IotSysValue::ModuleId, "IOT-7");
    putText(block, IotSysValue::Customer, "ACME");
    // E8 07, 1 and 15 are shown as 2024-1-15. The end date stays zero and appears as 0-0-0, not as
    // an empty cell.
    block[IotSysValue::StartDate] = char(0xE8);
    block[IotSysValue::StartDate + 1] = 0x07;
    block[IotSysValue::StartDate + 2] = 1;
    block[IotSysValue::StartDate + 3] = 15;
    m_values.setBlock(block);
    showPage(type);
    const QTableWidget *sys = m_page->view(FaultSummary::SysView);
    const QTableWidget *sim = m_page->view(FaultSummary::SimView);
    QTEST(QStringList({ sys->item(1, 1)->text(), sys->item(5, 1)->text(), sys->item(5, 3)->text(), sys->item(9, 1)->text() }), "sys");
    QTEST(m_page->button(FaultSummary::SimButton)->isVisibleTo(m_page.get()), "simButton");
    QCOMPARE(rowTexts(sys, 1).mid(2), QStringList({ "Run status", "Normal" }));
    QCOMPARE(rowTexts(sys, 2), QStringList({ "Device ID", "IOT-7", "Device lock", "" }));
    QCOMPARE(rowTexts(sys, 3), QStringList({ "Software name", "VelTouchPad", "Software version", "1.4.0.76" }));
    QCOMPARE(rowTexts(sys, 6), QStringList({ "Account balance", "", "SIM Flow", "1.5G/8.5G" }));
    QCOMPARE(rowTexts(sys, 7).at(3), QStringLiteral("ACME"));
    QCOMPARE(rowTexts(sys, 8), QStringList({ "Device IP", "192.0.2.15", "Net mask", "255.255.255.0" }));
    QCOMPARE(rowTexts(sim, 6), QStringList({ "Start time", "2024-1-15", "End time", "0-0-0" }));
    QCOMPARE(rowTexts(sim, 1).at(1), QStringLiteral("IOT-7"));

    // A later block without a module id keeps the id shown.
    block[IotSysValue::ModuleId] = 0;
    m_values.setBlock(block);
    m_page->slot_timerout();
    QCOMPARE(sys->item(2, 1)->text(), QStringLiteral("IOT-7"));
}

// The error rows newest on top, the link rows above the view's empty rows
// (one row for an id listed twice), the notice from its file.
void tst_IotStatus::pageRows()
{
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/noticeMsg"), "Service on Monday"));
    for (int code = 0; code < 101; ++code)
        m_values.updateSysErr(errorPayload(quint16(code), 1, "fault " + QByteArray::number(code)));
    // Id 7 comes twice: the later record supplies the name, address and state, yet the row stands
    // above HMI, where the first record would be.
    m_values.setLinkBytes(QByteArray(1, 3) + linkRecord(1, "first", 7, 1, 2, QByteArray(4, '\x01'))
                          + linkRecord(0, "HMI", 4, 1, 33, QByteArray(4, '\0'))
                          + linkRecord(0, "again", 7, 1, 2, QByteArray("\x04\x03\x02\x01", 4)));
    showPage(100);
    const QTableWidget *errors = m_page->view(FaultSummary::ErrorView);
    QCOMPARE(errors->rowCount(), 101);
    QCOMPARE(rowTexts(errors, 0).mid(0, 2), QStringList({ "100100", "fault 100" }));
    QCOMPARE(rowTexts(errors, 100).mid(0, 2), QStringList({ "100000", "fault 0" }));
    QCOMPARE(m_page->view(FaultSummary::NoticeView)->item(0, 0)->text(), QStringLiteral("Notice\nService on Monday"));
    const QTableWidget *links = m_page->view(FaultSummary::LinkView);
    QCOMPARE(links->rowCount(), 6);   // not read when the page is shown
    m_page->slot_timerout();
    // The second refresh must reuse the rows of the first: two ids above six empty rows make 8,
    // not 10.
    m_page->slot_timerout();
    QCOMPARE(links->rowCount(), 8);
    QCOMPARE(rowTexts(links, 0), QStringList({ "again", "1.2.3.4", "connected" }));
    QCOMPARE(rowTexts(links, 1), QStringList({ "HMI", "192.0.2.15", " " }));
    QCOMPARE(rowTexts(links, 2), QStringList({ "<none>", "<none>", "<none>" }));
    QCOMPARE(errors->rowCount(), 101);

    // Without the file the notice has no body; trimmed rows leave the view
    // at its next refresh.
    QVERIFY(QFile::remove(m_root->filePath(QStringLiteral("/etc/noticeMsg"))));
    m_values.updateSysErr(errorPayload(500, 1));
    m_page->slot_timerout();
    QCOMPARE(m_page->view(FaultSummary::NoticeView)->item(0, 0)->text(), QStringLiteral("Notice\n"));
    QCOMPARE(errors->rowCount(), 101);
    QCOMPARE(rowTexts(errors, 0).at(0), QStringLiteral("100500"));
}

// What the page asks of the runtime: values when shown and every 5 s while
// shown, the module's acknowledgement before the value views, its reboot
// only after a yes.
void tst_IotStatus::pageMessages()
{
    showPage(100);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList { "GetIotSysValue" }, scaledMs(5000));
    QVERIFY(m_page->isRefreshing());
    // Each press of this button sends a request, even when its view is already open; the error
    // view's button sends none.
    m_page->button(FaultSummary::SysButton)->click();
    m_page->button(FaultSummary::SysButton)->click();
    m_page->button(FaultSummary::ErrorButton)->click();
    QVERIFY(m_page->view(FaultSummary::ErrorView)->isVisible());
    QVERIFY(!m_page->view(FaultSummary::SysView)->isVisible());
    m_page->button(FaultSummary::SimButton)->click();
    QVERIFY(m_page->view(FaultSummary::SimView)->isVisible());
    {
        // The helper must exist before the click, because seen() is read right after it and the
        // question has to be answered by then.
        ModalAcceptor refuse(ModalAcceptor::Reject);
        m_page->button(FaultSummary::RebootButton)->click();
        QCOMPARE(refuse.seen().size(), 1);
        QCOMPARE(refuse.seen().first().texts, QStringList { "Do you want to reboot the IOT module?" });
    }
    {
        ModalAcceptor accept;
        m_page->button(FaultSummary::RebootButton)->click();
        QCOMPARE(accept.seen().size(), 1);
    }
    // One request for values when shown, three waits for the presses of Sys, Sys and Sim, and a
    // single reboot, since the refused question sends nothing.
    const QStringList expected { "GetIotSysValue", "WaitIOTArk", "WaitIOTArk", "WaitIOTArk", "RebootIot" };
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, expected, scaledMs(5000));
    m_page->hide();
    QVERIFY(!m_page->isRefreshing());
    // Showing the page again returns to the notice view and asks for the values once more, which
    // takes the count from 5 to 6.
    m_page->show();
    QVERIFY(m_page->view(FaultSummary::NoticeView)->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), expected.size() + 1, scaledMs(5000));
}

void tst_IotStatus::menuEntry_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("offered");
    QTest::newRow("plain Ethernet") << 2 << false;
    QTest::newRow("5") << 5 << true;
    QTest::newRow("Wi-Fi module") << 104 << true;
    QTest::newRow("A40i IoT") << 122 << true;
    QTest::newRow("built-in controller") << 108 << false;
}

void tst_IotStatus::menuEntry()
{
    QFETCH(int, type);
    HMIMetaInfo::setDeviceType(type);
    MainPanel menu;
    // The menu picks its entries from the type set before it was built; button() gives null for an
    // entry that is not there.
    QTEST(menu.button("FaultSummary") != nullptr, "offered");
}

QTEST_MAIN(tst_IotStatus)
#include "tst_IotStatus.moc"
