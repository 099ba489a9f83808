/*
 * Checks that a style sheet's colours can be read from widgets that are never shown. Each row
 * holds a factory for one widget class; the test builds the widget, asks for the palette a sheet
 * gives it, and then draws it into an image. The palette shows that the sheet was resolved, and
 * the pixel count shows that the drawing uses it too.
 */
#include "QSSCheckBox.h"
#include "QSSGraphicsView.h"
#include "QSSPlainTextEdit.h"
#include "QSSTreeView.h"
#include "StyleSheetPalette.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QtTest>

#include <functional>
#include <memory>

// QTest stores column values in a QVariant, which needs this declaration for a std::function.
Q_DECLARE_METATYPE(std::function<QWidget *()>)

// The styled widgets that views keep hidden as style sources: a sheet's
// colours reach a hidden, polished instance, in its palette and its drawing.
class tst_StyledWidgets : public QObject
{
    Q_OBJECT

private slots:
    void sheetColoursReachHiddenWidgets_data();
    void sheetColoursReachHiddenWidgets();
};

void tst_StyledWidgets::sheetColoursReachHiddenWidgets_data()
{
    // Rows hold factories, not widgets, so each widget is built and deleted within its own row.
    QTest::addColumn<std::function<QWidget *()>>("make");
    QTest::addColumn<QString>("className");

    QTest::newRow("plain text edit") << std::function<QWidget *()>([] { return new QSSPlainTextEdit; })
                                     << "QSSPlainTextEdit";
    QTest::newRow("check box") << std::function<QWidget *()>([] { return new QSSCheckBox(QStringLiteral("Backward")); })
                               << "QSSCheckBox";
    QTest::newRow("tree view") << std::function<QWidget *()>([] { return new QSSTreeView; }) << "QSSTreeView";
    QTest::newRow("graphics view") << std::function<QWidget *()>([] { return new QSSGraphicsView; })
                                   << "QSSGraphicsView";
}

void tst_StyledWidgets::sheetColoursReachHiddenWidgets()
{
    QFETCH(std::function<QWidget *()>, make);
    QFETCH(QString, className);
    const QColor text(0x10, 0x20, 0x30);
    const QColor ground(0xa0, 0xb0, 0xc0);
    // The sheet names the panel's class, as a project's sheets do.
    const QString sheet = QStringLiteral("%1 { color: %2; background-color: %3; }")
                              .arg(className, text.name(), ground.name());

    const std::unique_ptr<QWidget> widget(make());
    // A sheet's type selector matches the meta-object's class name, so a wrong name here would
    // leave the sheet without effect.
    QCOMPARE(widget->metaObject()->className(), qPrintable(className));
    QPalette palette;
    QVERIFY(styleSheetPalette(widget.get(), sheet, &palette));
    QVERIFY(!widget->isVisible());
    QCOMPARE(palette.color(QPalette::Text), text);
    QCOMPARE(palette.color(QPalette::Base), ground);

    widget->resize(120, 80);
    QImage image(widget->size(), QImage::Format_ARGB32);
    // Magenta is neither of the sheet's colours, so a pixel the widget leaves undrawn is not
    // counted as ground.
    image.fill(Qt::magenta);
    widget->render(&image);
    int grounded = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            grounded += image.pixelColor(x, y) == ground ? 1 : 0;
    }
    // Of the 120 x 80 = 9600 pixels more than 4800 must have the exact ground colour; the rest
    // leaves room for frames, text and the check mark's box.
    QVERIFY2(grounded > image.width() * image.height() / 2, qPrintable(QString::number(grounded)));
}

QTEST_MAIN(tst_StyledWidgets)
#include "tst_StyledWidgets.moc"
