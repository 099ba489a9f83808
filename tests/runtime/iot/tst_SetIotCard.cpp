// The 4G card's APN item offscreen, against the IoT module's double: the
// module's reports fill the fields, "Set" and "Restore Default Settings"
// send their frames.
#include "IOTProtocol.h"
#include "PeerProcess.h"
#include "QSSButton.h"
#include "QSSLineEdit.h"
#include "SetIotCard.h"
#include "UdpServer.h"

#include <QtTest>

#include <memory>

class tst_SetIotCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void reportsFillTheFields();
    void buttonsSendTheirFrames_data();
    void buttonsSendTheirFrames();

private:
    QString next(int waitMs = 5000);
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
    const quint16 modulePort = quint16(m_module->readyLine().section(QLatin1Char(' '), 1).toUInt());
    QVERIFY(UdpServer::instance()->start(0, modulePort));
    QCOMPARE(m_module->request(QStringLiteral("panel %1").arg(UdpServer::instance()->localPort())),
             QStringLiteral("ok"));
    m_card = std::make_unique<SetIotCard>();
    m_card->show();
}

void tst_SetIotCard::cleanupTestCase()
{
    m_card.reset();
    UdpServer::SetClear_s();
    IOTProtocol::SetClean_s();
}

QString tst_SetIotCard::next(int waitMs)
{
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
    for (QSSButton *candidate : m_card->findChildren<QSSButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

void tst_SetIotCard::reportsFillTheFields()
{
    QStringList pairs{ "$APNName", "cmnet", "$APNAccount", "user", "$APNPassword", "secret", "$APNOther", "x" };
    for (int i = 0; i < pairs.size(); i += 2)
        IOTProtocol::instance()->APN_data_set(pairs.at(i), pairs.at(i + 1));
    QCOMPARE(field(0)->text(), QStringLiteral("cmnet"));
    QCOMPARE(field(1)->text(), QStringLiteral("user"));
    QCOMPARE(field(2)->text(), QStringLiteral("secret"));
    QCOMPARE(field(2)->echoMode(), QLineEdit::Password);
    QVERIFY(button(QStringLiteral("Set Help")) && button(QStringLiteral("Set Help"))->isHidden());
}

void tst_SetIotCard::buttonsSendTheirFrames_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("frame");
    QTest::newRow("set") << "Set" << QStringList{ "web", "", "pw1" } << "frame 0 0xCA04 1 03776562" "00" "03707731";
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
    QSSButton *target = this->button(button);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(next(), frame);
}

QTEST_MAIN(tst_SetIotCard)
#include "tst_SetIotCard.moc"
