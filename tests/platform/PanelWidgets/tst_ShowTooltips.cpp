#include "PressPosition.h"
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

QTEST_MAIN(tst_ShowTooltips)
#include "tst_ShowTooltips.moc"
