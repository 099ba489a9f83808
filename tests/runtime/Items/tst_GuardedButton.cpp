// A bit button that needs a right, on the item test bed with the real user
// model: nobody logged on, the press opens the logon dialog, the password is
// typed there by key events, and that press still writes nothing; the next
// press writes the coil and its record names the user.

#include "BitButton.h"
#include "HMIMetaInfo.h"
#include "ItemTestBed.h"
#include "LogonDialog.h"
#include "LogonPwdLineEdit.h"
#include "QSSPushButton.h"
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

class tst_GuardedButton : public QObject
{
    Q_OBJECT

private slots:
    void logonFromThePressThenWrite();
};

void tst_GuardedButton::logonFromThePressThenWrite()
{
    ItemTestBed bed;
    QVERIFY2(bed.start(), qPrintable(bed.error()));
    QTemporaryDir dir;
    ResourceBundle bundle;
    QString error;
    const QJsonObject users{
        { "authorizations", QJsonArray{ QJsonObject{ { "id", 2 }, { "number", 2 } } } },
        { "groups", QJsonArray{ QJsonObject{ { "id", 3 }, { "rights", 2 } } } },
        { "list", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "operator" }, { "password", "abc1" }, { "group", 3 } } } }
    };
    QVERIFY2(UserTableWriter().write(QJsonObject{ { "users", users } }, dir.path(), bundle, &error), qPrintable(error));
    HMIMetaInfo::setProjectPath(dir.path());
    HMIMetaInfo::setProjectVersion(VERSION_1_2_0_1);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(dir.path() + "/runtime.db");
        QVERIFY(db.open());
    }
    UserModel::installInstance(nullptr); // the real model from here on
    QVERIFY(QCoreApplication::instance());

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
    connect(&typist, &QTimer::timeout, [&typed] {
        auto *dialog = qobject_cast<LogonDialog *>(QApplication::activeModalWidget());
        if (!dialog || typed)
            return;
        typed = true;
        QTest::keyClicks(dialog->passwordEdit(), "abc1");
        QTest::keyClick(dialog->passwordEdit(), Qt::Key_Return);
        if (dialog->isVisible())
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    typist.start();
    QTest::mouseClick(bed.view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(typed);
    QCOMPARE(userModel()->currentUserName(), QStringLiteral("operator"));
    QTest::qWait(500);
    QCOMPARE(bed.serverWord(ItemTestBed::Coil), 0);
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

QTEST_MAIN(tst_GuardedButton)
#include "tst_GuardedButton.moc"
