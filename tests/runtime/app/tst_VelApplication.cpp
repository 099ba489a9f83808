#include "VelApplication.h"

#include <QLineEdit>
#include <QtTest>

// An input panel request the application refuses while the soft keyboard
// is off; input restarting the log-off count.
class tst_VelApplication : public QObject
{
    Q_OBJECT

private slots:
    void keyboardRequestRefusedWhileOff();
    void inputRestartsLogoffCount();
};

namespace {

class RequestProbe : public QObject
{
public:
    int requests = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::RequestSoftwareInputPanel)
            ++requests;
        return QObject::event(event);
    }
};

} // namespace

void tst_VelApplication::keyboardRequestRefusedWhileOff()
{
    RequestProbe edit;
    QEvent request(QEvent::RequestSoftwareInputPanel);
    VelApplication::setSoftKeyboardEnabled(false);
    QVERIFY(QCoreApplication::sendEvent(&edit, &request));
    QCOMPARE(edit.requests, 0);
    VelApplication::setSoftKeyboardEnabled(true);
    QCoreApplication::sendEvent(&edit, &request);
    QCOMPARE(edit.requests, 1);
}

void tst_VelApplication::inputRestartsLogoffCount()
{
    auto *app = qobject_cast<VelApplication *>(qApp);
    QVERIFY(app);
    app->setLogoutInterval(60000);
    app->slot_logoutUnitTimeOut();   // 30 s gone
    QCOMPARE(app->remainingLogoutTime(), 30000);
    QLineEdit edit;
    QKeyEvent key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &key);
    QCOMPARE(app->remainingLogoutTime(), 60000);
    app->setLogoutInterval(-1);
}

int main(int argc, char **argv)
{
    VelApplication app(argc, argv);
    tst_VelApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VelApplication.moc"
