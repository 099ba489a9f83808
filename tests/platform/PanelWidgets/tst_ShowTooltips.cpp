#include "PressPosition.h"
#include "ScreenFit.h"
#include "ShowTooltips.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

// A tip given from the press of a button (a refused entry's answer) stays
// after that press's release, by a finger or by a key, and never lies under
// the finger that pressed.
class tst_ShowTooltips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PressPosition::track(); }
    void tipOutlivesThePressThatGaveIt_data();
    void tipOutlivesThePressThatGaveIt();
    void emptyTextHidesTheTip();
    void tipStaysOnThePanel_data();
    void tipStaysOnThePanel();
};

void tst_ShowTooltips::tipOutlivesThePressThatGaveIt_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("finger") << false;
    QTest::newRow("Space on the button") << true;
}

void tst_ShowTooltips::tipOutlivesThePressThatGaveIt()
{
    QFETCH(bool, byKey);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *ok = new QPushButton(QStringLiteral("OK"), &window);
    layout->addWidget(field);
    layout->addWidget(ok);
    connect(ok, &QPushButton::pressed, field, [field] { showTooltips(field, QStringLiteral("Invalid password!")); });
    window.move(200, 200);   // room above the field
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (byKey) {
        ok->setFocus();
        QTest::keyPress(ok, Qt::Key_Space);
        QTRY_VERIFY(QToolTip::isVisible());
        QTest::keyRelease(ok, Qt::Key_Space);
    } else {
        QTest::mousePress(ok, Qt::LeftButton);
        QTRY_VERIFY(QToolTip::isVisible());
        QTest::mouseRelease(ok, Qt::LeftButton);
    }
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Invalid password!"));
    QTest::qWait(100);
    QVERIFY(QToolTip::isVisible());
    // Pressed below the field, the tip stands above it; never over OK.
    QWidget *tip = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            tip = top;
    }
    QVERIFY(tip);
    const QRect shown = tip->frameGeometry();
    const QRect at(field->mapToGlobal(QPoint(0, 0)), field->size());
    if (!byKey)
        QVERIFY(shown.bottom() < at.top());
    QVERIFY(!shown.contains(ok->mapToGlobal(ok->rect().center())));
}

void tst_ShowTooltips::emptyTextHidesTheTip()
{
    QLineEdit field;
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    showTooltips(&field, QStringLiteral("3/40"));
    QTRY_VERIFY(QToolTip::isVisible());
    showTooltips(&field, QString());
    QTRY_VERIFY(!QToolTip::isVisible());
}

void tst_ShowTooltips::tipStaysOnThePanel_data()
{
    QTest::addColumn<QRect>("button");
    QTest::addColumn<bool>("inDialog");
    // The security page's Apply near the panel's lower edge, a long answer.
    QTest::newRow("lower edge") << QRect(340, 440, 120, 36) << false;
    QTest::newRow("lower right corner") << QRect(700, 440, 90, 36) << false;
    QTest::newRow("a dialog's button over the panel's lower edge") << QRect(20, 150, 120, 36) << true;
}

// A tip given near the edges of a panel that keeps its windows on the
// screen lies on the panel, not past it on a display larger than the panel
// (Qt keeps it on the display only).
void tst_ShowTooltips::tipStaysOnThePanel()
{
    QFETCH(QRect, button);
    QFETCH(bool, inDialog);
    QWidget panel;
    panel.setWindowFlags(Qt::FramelessWindowHint);
    panel.setGeometry(0, 0, 800, 480);
    ScreenFit::install(&panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QWidget dialog(&panel, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setGeometry(300, 280, 300, 200);
    QWidget *host = &panel;
    if (inDialog) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        host = &dialog;
    }
    QPushButton apply(QStringLiteral("Apply"), host);
    apply.setGeometry(button);
    apply.show();
    const QString text = QStringLiteral("The password and confirm password do not match\nand a second line of the answer");
    showTooltips(&apply, text);
    QTRY_VERIFY(QToolTip::isVisible());
    QWidget *tip = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            tip = top;
    }
    QVERIFY(tip);
    const QRect area(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    const QRect shown = tip->frameGeometry();
    QVERIFY2(area.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width())
                                                  .arg(shown.height())));
    showTooltips(nullptr, QString());
}

QTEST_MAIN(tst_ShowTooltips)
#include "tst_ShowTooltips.moc"
