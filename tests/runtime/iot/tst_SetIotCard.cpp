// The 4G card's APN item offscreen, against the IoT module's double: the
// module's reports fill the fields, "Set" and "Restore Default Settings"
// (after its question) send their frames, and each send tells the operator
// how it went.
#include "IOTProtocol.h"
#include "ModalAcceptor.h"
#include "PeerProcess.h"
#include "QSSButton.h"
#include "QSSLineEdit.h"
#include "SetIotCard.h"
#include "UdpServer.h"

#include <QtTest>

#include <memory>

// The tests run in the order declared and share one module process and one card. The three send
// rows need the module in the states unheard, unheard and heard, in that order, and the later
// tests rely on the link and the heard module they leave behind.
class tst_SetIotCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // First: its rows come before the module is first heard.
    void sendsSayHowTheyWent_data();
    void sendsSayHowTheyWent();
    void reportsFillTheFields();
    void buttonsSendTheirFrames_data();
    void buttonsSendTheirFrames();
    void restoreAsksFirst();

private:
    bool linkToTheModule();
    QString next(int waitMs = 5000);
    // The index follows the order of findChildren: 0 is the APN name, 1 the account, 2 the
    // password. An index past the end gives null.
    QSSLineEdit *field(int index) const { return m_card->findChildren<QSSLineEdit *>().value(index); }
    QSSButton *button(const QString &text) const;

    std::unique_ptr<PeerProcess> m_module;
    std::unique_ptr<SetIotCard> m_card;
};

void tst_SetIotCard::initTestCase()
{
    m_module = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                             QStringList{ QStringLiteral(PANEL_IOT_MODULE_DOUBLE) });
    QVERIFY2(m_module->start(), qPrintable(m_module->errorString()));
    QVERIFY(linkToTheModule());
    m_card = std::make_unique<SetIotCard>();
    m_card->show();
}

bool tst_SetIotCard::linkToTheModule()
{
    // The port is what follows the first space of the ready line: a line "word 40123" gives 40123.
    // Text that is not a number gives 0.
    const quint16 modulePort = quint16(m_module->readyLine().section(QLatin1Char(' '), 1).toUInt());
    // The panel asks for port 0, so its real port is known only after start() has succeeded; &&
    // keeps that order before the module is told where to send.
    return UdpServer::instance()->start(0, modulePort)
           && m_module->request(QStringLiteral("panel %1").arg(UdpServer::instance()->localPort())) == QLatin1String("ok");
}

void tst_SetIotCard::cleanupTestCase()
{
    // The card goes first, so that it does not outlive the server and the protocol object it works
    // with.
    m_card.reset();
    UdpServer::SetClear_s();
    IOTProtocol::SetClean_s();
}

QString tst_SetIotCard::next(int waitMs)
{
    // Panel events are run before each question to the module, since a frame may still wait in the
    // event loop. At least one question is asked even if the time is already up; "none" comes back
    // only after the whole wait, so next(300) checks for 300 ms of quiet.
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QString frame = m_module->request(QStringLiteral("next 20"));
        if (frame != QLatin1String("none") || deadline.hasExpired())
            return frame;
    }
}

QSSButton *tst_SetIotCard::button(const QString &text) const
{
    // The caption must match exactly, and null is returned when no button has it.
    for (QSSButton *candidate : m_card->findChildren<QSSButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

void tst_SetIotCard::sendsSayHowTheyWent_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("message");
    // The order of the rows matters: once "module heard" has run, the time since the last module
    // frame is no longer negative, and the two rows before it could not pass.
    QTest::newRow("no link") << "no link" << false
                             << "The APN settings were not sent: this panel has no link to an IoT module.";
    QTest::newRow("module not heard yet")
        << "silent" << true
        << "The APN settings were sent, but the IoT module has not answered since the panel started: it may be off or "
           "missing.";
    QTest::newRow("module heard") << "heard" << true << "The APN settings were sent to the IoT module.";
}

// The module answers no settings frame: what the box says rests on the link
// and on whether the module has been heard from.
void tst_SetIotCard::sendsSayHowTheyWent()
{
    QFETCH(QString, module);
    QFETCH(bool, sent);
    QFETCH(QString, message);
    if (module == QLatin1String("no link"))
        UdpServer::instance()->stop();
    if (module == QLatin1String("heard")) {
        QCOMPARE(m_module->request(QStringLiteral("send 1 0xCAA1 0 -")), QStringLiteral("ok"));
        // The frame arrives through the event loop, which this check keeps turning until the
        // protocol has counted it.
        QTRY_VERIFY(IOTProtocol::instance()->msSinceModuleFrame() >= 0);
    }
    // Guards the row's starting state: a negative time means that no module frame has come yet, so
    // a module heard too early fails here and not in the message text.
    QCOMPARE(IOTProtocol::instance()->msSinceModuleFrame() >= 0, module == QLatin1String("heard"));
    // The acceptor has to exist before the click, because the box opens while the click is being
    // handled.
    ModalAcceptor acceptor;
    QTest::mouseClick(button(QStringLiteral("Set")), Qt::LeftButton);
    QCOMPARE(acceptor.seen().size(), 1);
    QCOMPARE(acceptor.seen().first().title, QStringLiteral("APN settings"));
    QVERIFY2(acceptor.seen().first().texts.contains(message), qPrintable(acceptor.seen().first().texts.join('|')));
    if (sent) {
        // Only the head of the frame is compared; the payload depends on the fields and has its
        // own test.
        QVERIFY(next().startsWith(QStringLiteral("frame 0 0xCA04 1 ")));
    } else {
        QCOMPARE(next(300), QStringLiteral("none"));
        // Restarting may give the panel another port, so the module is told again; without this
        // the following rows would have no link.
        QVERIFY(linkToTheModule());
    }
}

void tst_SetIotCard::reportsFillTheFields()
{
    // Names and values alternate, hence the step of 2. "$APNOther" is a name without a field: it
    // comes last, so a stray write of "x" would show in the checks below.
    QStringList pairs{ "$APNName", "cmnet", "$APNAccount", "user", "$APNPassword", "secret", "$APNOther", "x" };
    for (int i = 0; i < pairs.size(); i += 2)
        IOTProtocol::instance()->APN_data_set(pairs.at(i), pairs.at(i + 1));
    QCOMPARE(field(0)->text(), QStringLiteral("cmnet"));
    QCOMPARE(field(1)->text(), QStringLiteral("user"));
    QCOMPARE(field(2)->text(), QStringLiteral("secret"));
    // text() returns the plain password whatever the echo mode, so the masking needs its own
    // check.
    QCOMPARE(field(2)->echoMode(), QLineEdit::Password);
    QVERIFY(button(QStringLiteral("Set Help")) && button(QStringLiteral("Set Help"))->isHidden());
}

void tst_SetIotCard::buttonsSendTheirFrames_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("frame");
    // Each field is a length byte followed by its bytes: 03 776562 is "web", 00 the empty account,
    // 03 707731 is "pw1".
    QTest::newRow("set") << "Set" << QStringList{ "web", "", "pw1" } << "frame 0 0xCA04 1 03776562" "00" "03707731";
    // Three zero lengths: the default is three empty settings, whatever the fields hold at the
    // time.
    QTest::newRow("restore") << "Restore Default Settings" << QStringList{ "web", "a", "b" }
                             << "frame 0 0xCA04 1 000000";
}

void tst_SetIotCard::buttonsSendTheirFrames()
{
    QFETCH(QString, button);
    QFETCH(QStringList, fields);
    QFETCH(QString, frame);
    for (int i = 0; i < 3; ++i)
        field(i)->setText(fields.at(i));
    // The fetched string hides the method of the same name, so the method is reached through this.
    QSSButton *target = this->button(button);
    QVERIFY(target);
    ModalAcceptor acceptor;
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(next(), frame);
    // The last box is read because "Restore Default Settings" opens two, the question and then the
    // result, while "Set" opens one.
    QVERIFY(acceptor.seen().last().texts.contains(QStringLiteral("The APN settings were sent to the IoT module.")));
}

// "Restore Default Settings" clears the module's APN: it asks first, and a
// "Cancel" sends nothing.
void tst_SetIotCard::restoreAsksFirst()
{
    ModalAcceptor refuse(ModalAcceptor::Reject);
    QTest::mouseClick(button(QStringLiteral("Restore Default Settings")), Qt::LeftButton);
    // A single box means that the refused question was not followed by a message about sending.
    QCOMPARE(refuse.seen().size(), 1);
    QCOMPARE(refuse.seen().first().title, QStringLiteral("Restore Default Settings"));
    QVERIFY(refuse.seen().first().texts.contains(
        QStringLiteral("Restore the default APN settings? The IoT module's APN name, account and password are cleared.")));
    QCOMPARE(next(300), QStringLiteral("none"));
}

QTEST_MAIN(tst_SetIotCard)
#include "tst_SetIotCard.moc"
