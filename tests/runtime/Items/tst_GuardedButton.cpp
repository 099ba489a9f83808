// The press gate of a bit button on the item test bed. With a right and the
// real user model: nobody logged on, the press opens the logon dialog, the
// password is typed there by key events, and that press still writes
// nothing; the next press writes the coil and its record names the user.
// On a link that has not answered yet: the press is not refused as if the
// link were lost (only a failed or switched-off link refuses it).

#include "BitButton.h"
#include "HMIMetaInfo.h"
#include "ItemTestBed.h"
#include "LogonDialog.h"
#include "LogonPwdLineEdit.h"
#include "QSSPushButton.h"
#include "QSSMessageBox.h"
#include "ResourceBundle.h"
#include "ScreenView.h"
#include "ShortVersionInfo.h"
#include "UserModel.h"
#include "UserTableWriter.h"

#include <QApplication>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

// Each case builds its own ItemTestBed. The first also changes process-wide state (project path
// and version, user model, default database connection), and it releases the model and the
// connection before the second case runs.
class tst_GuardedButton : public QObject
{
    Q_OBJECT

private slots:
    void logonFromThePressThenWrite();
    void pressOnALinkNotAnsweredYetPassed();
};

void tst_GuardedButton::logonFromThePressThenWrite()
{
    ItemTestBed bed;
    QVERIFY2(bed.start(), qPrintable(bed.error()));
    QTemporaryDir dir;
    ResourceBundle bundle;
    QString error;
    // The chain that lets the press through: "operator" is in group 3, the group's rights are 2,
    // and 2 is the number of authorization 2, the id the button is given below.
    const QJsonObject users{
        { "authorizations", QJsonArray{ QJsonObject{ { "id", 2 }, { "number", 2 } } } },
        { "groups", QJsonArray{ QJsonObject{ { "id", 3 }, { "rights", 2 } } } },
        { "list", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "operator" }, { "password", "abc1" }, { "group", 3 } } } }
    };
    QVERIFY2(UserTableWriter().write(QJsonObject{ { "users", users } }, dir.path(), bundle, &error), qPrintable(error));
    HMIMetaInfo::setProjectPath(dir.path());
    HMIMetaInfo::setProjectVersion(VERSION_1_2_0_1);
    {
        // Opened under the default connection name, so that code asking for
        // QSqlDatabase::database() gets it. The block ends the life of this handle:
        // removeDatabase() at the end must not find a copy still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(dir.path() + "/runtime.db");
        QVERIFY(db.open());
    }
    UserModel::installInstance(nullptr); // the real model from here on
    QVERIFY(QCoreApplication::instance());

    // The coil starts at 0 on the server, so the 1 read at the end can come only from a press.
    QVERIFY(bed.setCoil(ItemTestBed::registerOf(ItemTestBed::Coil), false));
    auto *item = new BitButton;
    item->setGeometry(QRectF(0, 0, 120, 50));
    item->setTagId(ItemTestBed::Coil);
    item->setWriteTagMode(BitButton::Set);
    item->setAnimated(false);
    item->setAuthorizationId(2);
    bed.add(item, QPointF(200, 200), 300);
    const QPoint centre = bed.viewPoint(item, item->boundingRect().center());

    bool typed = false;
    QTimer typist;
    typist.setInterval(20);
    // The dialog is modal and the click below returns after it has closed, so the password has to
    // be typed from a timer that fires while the dialog is open. `typed` keeps later ticks from
    // typing twice.
    connect(&typist, &QTimer::timeout, [&typed] {
        auto *dialog = qobject_cast<LogonDialog *>(QApplication::activeModalWidget());
        if (!dialog || typed)
            return;
        typed = true;
        QTest::keyClicks(dialog->passwordEdit(), "abc1");
        QTest::keyClick(dialog->passwordEdit(), Qt::Key_Return);
        // Return may already have closed the dialog; OK is clicked only if it is still there.
        if (dialog->isVisible())
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    typist.start();
    QTest::mouseClick(bed.view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(typed);
    QCOMPARE(userModel()->currentUserName(), QStringLiteral("operator"));
    // A write that must not happen gives no event to wait for, so a stray one gets half a second
    // to reach the server.
    QTest::qWait(500);
    QCOMPARE(bed.serverWord(ItemTestBed::Coil), 0);
    // Other components may have left records; item300 comes from the id 300 given to bed.add().
    QVERIFY(bed.records().records.isEmpty() || bed.records().records.last().component != QStringLiteral("Screen1/item300"));

    QTest::mouseClick(bed.view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTRY_COMPARE_WITH_TIMEOUT(bed.serverWord(ItemTestBed::Coil), 1, ItemTestBed::WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!bed.records().records.isEmpty(), ItemTestBed::WaitMs);
    QCOMPARE(bed.records().records.last().user, QStringLiteral("operator"));
    typist.stop();
    UserModel::releaseInstance();
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void tst_GuardedButton::pressOnALinkNotAnsweredYetPassed()
{
    ItemTestBed bed;
    bed.addUnansweredLink();
    QVERIFY2(bed.start(true), qPrintable(bed.error()));
    // The precondition of the case, checked again at the end: the press was judged on a link still
    // waiting, not on one that had failed meanwhile.
    QVERIFY(!bed.service()->isTagLinkDown(ItemTestBed::Unanswered));
    auto *item = new BitButton;
    item->setGeometry(QRectF(0, 0, 120, 50));
    item->setTagId(ItemTestBed::Unanswered);
    item->setWriteTagMode(BitButton::Set);
    item->setAnimated(false);
    bed.add(item, QPointF(200, 200), 301);
    QTest::mouseClick(bed.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      bed.viewPoint(item, item->boundingRect().center()));
    // A refusal would show as a message box; its text becomes the failure message.
    auto *box = qobject_cast<QSSMessageBox *>(QApplication::activeModalWidget());
    QVERIFY2(!box, qPrintable(box ? box->text() : QString()));
    // The write is looked for among the calls the service received, as this link has no answer
    // that could confirm it.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(bed.recorder()->calls.cbegin(), bed.recorder()->calls.cend(),
                                         [](const RecordingService::Call &call) {
                                             return call.tagId == ItemTestBed::Unanswered && call.value.toInt() == 1;
                                         }),
                             ItemTestBed::WaitMs);
    QVERIFY(!bed.service()->isTagLinkDown(ItemTestBed::Unanswered));
}

QTEST_MAIN(tst_GuardedButton)
#include "tst_GuardedButton.moc"
