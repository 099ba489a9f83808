// The Wi-Fi settings item offscreen, against the IoT module's double: the
// module's reports in the labels and (once) the boxes, the network list of
// the last scan, and what "Set" sends or refuses by switch, encryption and
// pass phrase.
#include "IOTFunCode.h"
#include "IOTProtocol.h"
#include "ModalAcceptor.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "QSSButton.h"
#include "QSSComboBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "SetWiFi.h"
#include "UdpServer.h"
#include "WiFiNameComboBox.h"

#include <QDataStream>
#include <QtTest>

#include <memory>

// Each test gets a new item and starts with no frames left over, while the module and its link
// serve them all. The test of "Flush" closes that link for good and must stay last, since init()
// waits for a frame from every new item.
class tst_SetWiFi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void reportsFillLabelsAndBoxesOnce();
    void setSendsOrWarns_data();
    void setSendsOrWarns();
    void scannedNetworkFillsThePassword();
    void flushSaysWhenNoScanComes();

private:
    QString next(int waitMs = 3000);
    void report(const QStringList &pairs);
    // In the order of findChildren, 0 is the on/off switch, 1 the mode and 2 the encryption.
    QSSComboBox *box(int index) const { return m_item->findChildren<QSSComboBox *>().value(index); }
    WiFiNameComboBox *nameBox() const { return m_item->findChild<WiFiNameComboBox *>(); }
    QSSLineEdit *passwordField() const { return m_item->findChild<QSSLineEdit *>(); }
    QSSButton *button(const QString &text) const;
    QStringList labelTexts() const;

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PeerProcess> m_module;
    std::unique_ptr<SetWiFi> m_item;
};

void tst_SetWiFi::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->makeDir(QStringLiteral("/home/velantra")));
    m_module = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                             QStringList{ QStringLiteral(PANEL_IOT_MODULE_DOUBLE) });
    QVERIFY2(m_module->start(), qPrintable(m_module->errorString()));
    const quint16 modulePort = quint16(m_module->readyLine().section(QLatin1Char(' '), 1).toUInt());
    // The server starts before the module is told the panel's port, because port 0 is asked for
    // and the real number is read back from localPort().
    QVERIFY(UdpServer::instance()->start(0, modulePort));
    QCOMPARE(m_module->request(QStringLiteral("panel %1").arg(UdpServer::instance()->localPort())),
             QStringLiteral("ok"));
    // The module's heartbeat: it has been heard from, so a sent frame is taken.
    QCOMPARE(m_module->request(QStringLiteral("send 1 0xCAA1 0 -")), QStringLiteral("ok"));
    QTRY_VERIFY(IOTProtocol::instance()->msSinceModuleFrame() >= 0);
}

void tst_SetWiFi::cleanupTestCase()
{
    // The last test has already cleared the server, so this call also has to work a second time.
    UdpServer::SetClear_s();
    IOTProtocol::SetClean_s();
    m_module.reset();
    m_root.reset();
}

// A new program run: a fresh item asks for a scan at once.
void tst_SetWiFi::init()
{
    // Whether the first reports have filled the boxes is remembered outside the item, so a new
    // item alone would not be filled again. The reset comes before the item is made.
    SetWiFi::resetFirstReports();
    m_item = std::make_unique<SetWiFi>();
    m_item->show();
    // Taking the opening scan request here leaves the tests with only the frames they cause
    // themselves.
    QCOMPARE(next(), QStringLiteral("frame 0 0xCA18 1 00"));
}

void tst_SetWiFi::cleanup()
{
    // The item is destroyed first so that it can send nothing more; then frames are read until 50
    // ms pass without one. A leftover would be taken by the next init() for the scan request.
    m_item.reset();
    while (next(50) != QLatin1String("none")) {
    }
}

QString tst_SetWiFi::next(int waitMs)
{
    // Events and questions to the module alternate until a frame comes or the time is up. "none"
    // therefore means that nothing was sent during the whole wait.
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QString frame = m_module->request(QStringLiteral("next 20"));
        if (frame != QLatin1String("none") || deadline.hasExpired())
            return frame;
    }
}

void tst_SetWiFi::report(const QStringList &pairs)
{
    // The reports go straight to the protocol object, not over the link, so their effect can be
    // checked at once. An empty list reports nothing, and a name without a value at the end is
    // dropped.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        IOTProtocol::instance()->updateWifiInfo(pairs.at(i), pairs.at(i + 1));
}

QSSButton *tst_SetWiFi::button(const QString &text) const
{
    for (QSSButton *candidate : m_item->findChildren<QSSButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

QStringList tst_SetWiFi::labelTexts() const
{
    // This is a copy of the moment: it has to be taken again after each report.
    QStringList texts;
    for (const QSSLabel *label : m_item->findChildren<QSSLabel *>())
        texts << label->text();
    return texts;
}

void tst_SetWiFi::reportsFillLabelsAndBoxesOnce()
{
    // The value 1 reads as "CLOSE" for the switch, "AP" for the mode and "NONE" for the
    // encryption, and the pass phrase of 10 characters as 10 asterisks. "$WiFiOther" belongs to no
    // setting and must not disturb the others.
    report({ "$WiFiSwitch", "1", "$WiFiMode", "1", "$WiFiEncryptmode", "1", "$WiFiName", "plant", "$WiFiPassword",
             "abcdefghij", "$WiFiOther", "7" });
    QStringList shown = labelTexts();
    for (const char *text : { "CLOSE", "AP", "NONE", "plant", "**********" })
        QVERIFY2(shown.contains(QLatin1String(text)), qPrintable(shown.join(QLatin1Char('|'))));
    // The reported number is also the index in the box.
    QCOMPARE(box(0)->currentIndex(), 1);
    QCOMPARE(box(1)->currentIndex(), 1);
    QCOMPARE(box(2)->currentIndex(), 1);
    // Switched off: the rest of the settings rest.
    QVERIFY(!box(1)->isEnabled() && !nameBox()->isEnabled() && !passwordField()->isEnabled());
    // "Set" stays usable while Wi-Fi is off, since switching off is itself a setting to send.
    QVERIFY(button(QStringLiteral("Set"))->isEnabled());
    // A second report: the label follows, the operator's choice stays.
    box(0)->setCurrentIndex(0);
    // Switching on frees the mode and the name, but the pass phrase stays locked because the
    // encryption is still at 1, "NONE".
    QVERIFY(box(1)->isEnabled() && nameBox()->isEnabled() && !passwordField()->isEnabled());
    // The box was moved to 0 by hand and the report says 1: the box must stay at 0, as only the
    // first report may set it.
    report({ "$WiFiSwitch", "1" });
    QCOMPARE(box(0)->currentIndex(), 0);
    QVERIFY(labelTexts().contains(QStringLiteral("CLOSE")));
    // The pass phrase is not kept in any label.
    QVERIFY(!labelTexts().contains(QStringLiteral("abcdefghij")));
}

void tst_SetWiFi::setSendsOrWarns_data()
{
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("switchIndex");
    QTest::addColumn<int>("encryptionIndex");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sent");      // the frame's payload, or "warning: <text>"
    QTest::addColumn<QString>("fieldAfter");

    const QString passwordWarning = "warning: Please input password,password length not less 8 ";
    // The payload is switch, mode, encryption, name length, name, pass phrase length, pass phrase.
    // Here 01 00 00 05 is followed by "admin", the name used when none was reported, then 08 and
    // the typed "12345678". The field is emptied after sending.
    QTest::newRow("off, nothing reported: a typed pass phrase")
        << QStringList() << 1 << 0 << "" << "12345678" << "01000005" "61646D696E" "08" "3132333435363738" << "";
    // Without encryption no pass phrase is asked for: its length is 00 and nothing follows.
    QTest::newRow("off, open access point without name: admin")
        << QStringList{ "$WiFiEncryptmode", "1" } << 1 << 1 << "" << "" << "01000105" "61646D696E" "00" << "";
    // Six characters are below the least length of 8, so even switching off is refused when the
    // pass phrase to send is too short.
    QTest::newRow("off, reported pass phrase too short, none typed")
        << QStringList{ "$WiFiName", "plant", "$WiFiPassword", "abcdef" } << 1 << 0 << "" << "" << passwordWarning << "";
    // A typed pass phrase takes the place of the reported one, while the name stays the reported
    // "plant".
    QTest::newRow("off, reported pass phrase too short, one typed")
        << QStringList{ "$WiFiName", "plant", "$WiFiPassword", "abcdef" } << 1 << 0 << "" << "87654321"
        << "01000005" "706C616E74" "08" "3837363534333231" << "";
    QTest::newRow("off, the reported settings")
        << QStringList{ "$WiFiMode", "1", "$WiFiName", "plant", "$WiFiPassword", "abcdefgh" } << 1 << 0 << "" << ""
        << "01010005" "706C616E74" "08" "6162636465666768" << "";
    // The typed text is left out of the frame, ending it with length 00, and the field is emptied.
    QTest::newRow("on, no encryption: no pass phrase")
        << QStringList() << 0 << 1 << "lab" << "typed" << "00000103" "6C6162" "00" << "";
    // This row and the next stand on either side of the limit: 7 is refused, 8 is sent. Both leave
    // the typed text in the field.
    QTest::newRow("on, 7 bytes") << QStringList() << 0 << 0 << "lab" << "1234567" << passwordWarning << "1234567";
    QTest::newRow("on, 8 bytes") << QStringList() << 0 << 0 << "lab" << "12345678"
                                 << "00000003" "6C6162" "08" "3132333435363738" << "12345678";
    QTest::newRow("on, no name") << QStringList() << 0 << 0 << "" << "12345678" << "warning: Please input wifi name"
                                 << "12345678";
    // With no pass phrase typed, the reported name goes with the reported pass phrase: "plant" is
    // sent and the typed "lab" is not. Only the switch byte, 00, follows the box.
    QTest::newRow("switched on without a pass phrase: the reported settings")
        << QStringList{ "$WiFiSwitch", "1", "$WiFiName", "plant", "$WiFiPassword", "abcdefgh" } << 0 << 0 << "lab" << ""
        << "00000005" "706C616E74" "08" "6162636465666768" << "";
}

void tst_SetWiFi::setSendsOrWarns()
{
    QFETCH(QStringList, reports);
    QFETCH(int, switchIndex);
    QFETCH(int, encryptionIndex);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, sent);
    // The reports come first because they may set the boxes; the row's own choices then replace
    // them, as when the switch is reported as 1 and chosen as 0.
    report(reports);
    box(0)->setCurrentIndex(switchIndex);
    box(2)->setCurrentIndex(encryptionIndex);
    nameBox()->setEditText(name);
    // The pass phrase is typed after the name, since choosing a network can write to this field
    // too.
    passwordField()->setText(password);
    ModalAcceptor acceptor;
    QTest::mouseClick(button(QStringLiteral("Set")), Qt::LeftButton);
    if (sent.startsWith(QLatin1String("warning: "))) {
        QCOMPARE(acceptor.seen().size(), 1);
        QCOMPARE(acceptor.seen().first().title, QStringLiteral("warning"));
        // mid(9) drops the nine characters of "warning: "; the rest must equal one of the box's
        // texts, including the space at its end.
        QVERIFY2(acceptor.seen().first().texts.contains(sent.mid(9)), qPrintable(acceptor.seen().first().texts.join('|')));
        QCOMPARE(next(300), QStringLiteral("none"));
    } else {
        QCOMPARE(next(), QStringLiteral("frame 0 0xCA00 1 ") + sent);
        QCOMPARE(acceptor.seen().size(), 1);
        QCOMPARE(acceptor.seen().first().title, QStringLiteral("Wi-Fi settings"));
        QVERIFY(acceptor.seen().first().texts.contains(QStringLiteral("The Wi-Fi settings were sent to the IoT module.")));
    }
    // Checked after a warning as well as after a send: a refusal must not cost the operator what
    // was typed.
    QTEST(passwordField()->text(), "fieldAfter");
}

// The list holds the named networks of the last scan; picking one fills its
// pass phrase, or clears the field when the scan gave none.
void tst_SetWiFi::scannedNetworkFillsThePassword()
{
    {
        // The block closes the file, and so writes out its data, before the list is read. Each
        // record is a name, a pass phrase and two small numbers; the second has no name and must
        // be left out, and the third has "0" where the scan gave no pass phrase.
        QFile file(IOTFunCode::wifiNamesPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        out << QStringLiteral("lab") << QStringLiteral("secret12") << qint8(1) << qint8(2);
        out << QString() << QStringLiteral("hidden99") << qint8(0) << qint8(0);
        out << QStringLiteral("lobby") << QStringLiteral("0") << qint8(0) << qint8(0);
    }
    QCOMPARE(WiFiNameComboBox::scannedNames(), QStringList({ "lab", "lobby" }));
    // The popup is opened before the entries are counted and picked, so that the list comes from
    // the file just written.
    nameBox()->showPopup();
    QCOMPARE(nameBox()->count(), 2);
    nameBox()->hidePopup();
    nameBox()->setCurrentIndex(0);
    QCOMPARE(passwordField()->text(), QStringLiteral("secret12"));
    QCOMPARE(nameBox()->property("text").toString(), QStringLiteral("lab"));
    nameBox()->setCurrentIndex(1);
    // The field still held "secret12" from the first pick, so an empty text shows that it was
    // cleared and that "0" was not taken as a pass phrase.
    QCOMPARE(passwordField()->text(), QString());
    QCOMPARE(nameBox()->property("text").toString(), QStringLiteral("lobby"));
    // Removing the file keeps these networks out of later tests; a missing file must simply give
    // an empty list.
    QVERIFY(QFile::remove(IOTFunCode::wifiNamesPath()));
    QVERIFY(WiFiNameComboBox::scannedNames().isEmpty());
}

// "Flush" asks for a scan; while the module answers, the list it fills is
// the answer. With no link to a module the tap is told, never silent.
void tst_SetWiFi::flushSaysWhenNoScanComes()
{
    {
        ModalAcceptor acceptor;
        QTest::mouseClick(button(QStringLiteral("Flush")), Qt::LeftButton);
        QCOMPARE(next(), QStringLiteral("frame 0 0xCA18 1 00"));
        // Counted only once the frame has reached the module, when the tap has been dealt with.
        QCOMPARE(acceptor.seen().size(), 0);
    }
    UdpServer::SetClear_s();   // the panel's end of the module link closed
    QVERIFY(!IOTProtocol::instance()->hasLink());
    // The first acceptor ended with its block, so this one alone answers the box and its count
    // starts at zero.
    ModalAcceptor acceptor;
    QTest::mouseClick(button(QStringLiteral("Flush")), Qt::LeftButton);
    QCOMPARE(acceptor.seen().size(), 1);
    QCOMPARE(acceptor.seen().first().title, QStringLiteral("Wi-Fi scan"));
    QVERIFY2(acceptor.seen().first().texts.contains(
                 QStringLiteral("No scan was asked for: this panel has no link to an IoT module.")),
             qPrintable(acceptor.seen().first().texts.join('|')));
}

QTEST_MAIN(tst_SetWiFi)
#include "tst_SetWiFi.moc"
