/*
 * Checks text items by painting them to an image and by stepping the running text by hand.
 * Expected positions are computed from the item's own font metrics, so the tests do not depend on
 * which font is installed. The running text has no timer here: each slot_timeout() call is one
 * step, and scrollRect() tells where the text box has got to. Starting and stopping goes through
 * slot_tagIdChanged(), which takes the visibility of the scene into account.
 */
#include "LabelStyle.h"
#include "TextField.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace {

QImage render(TextField &item, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(QPointF(0, 0), size);
    item.paint(&painter, &option, nullptr);
    return image;
}

// The first row holding any painted pixel.
int firstInkRow(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return y;
        }
    }
    // A blank image gives -1, which cannot be mistaken for a row.
    return -1;
}

// Expected width of the running box, measured with the item's font at the time of the call.
int textWidth(const TextField &item)
{
    return QFontMetrics(item.font()).horizontalAdvance(item.text());
}

} // namespace

// Static texts: line placement, the style sheet's border and colours, and
// the running text with its tag.
class tst_DisplayTexts : public QObject
{
    Q_OBJECT

private slots:
    void linesPlaceByAlignment();
    void borderFromStyleSheet_data();
    void borderFromStyleSheet();
    void sheetColoursTextAndFill();
    void penlessTextTakesTheBrushColour();
    void runningTextSteps_data();
    void runningTextSteps();
    void runningBoxKeptUntilReset();
    void tagStartsAndStops_data();
    void tagStartsAndStops();
};

void tst_DisplayTexts::linesPlaceByAlignment()
{
    TextField item;
    item.setGeometry(QRectF(0, 0, 100, 200));
    item.setText(QStringLiteral("Ag\nBg\nCg"));
    const int lineHeight = QFontMetrics(item.font()).lineSpacing();
    // Room left over by three lines in the item's height of 200 less 2. With a line spacing of 15
    // this is 198 - 45 = 153, so bottom alignment shifts the text by 153 rows and centring by 76.
    const int spare = 198 - 3 * lineHeight;
    // With a very tall font there would be no room to shift, and the comparisons below would prove
    // nothing.
    QVERIFY(spare > 0);
    item.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The first ink row includes the gap above the glyphs. Later rows are compared with this one,
    // so the gap cancels out.
    const int top = firstInkRow(render(item, QSize(100, 200)));
    // Lines are laid out at the font's fractional spacing, the spare room is
    // reckoned in whole pixels: a font may round either way by one pixel.
    auto near = [](int actual, int expected) {
        return qAbs(actual - expected) <= 1 ? QString() : QStringLiteral("%1 rows, expected %2").arg(actual).arg(expected);
    };
    item.setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QString off = near(firstInkRow(render(item, QSize(100, 200))) - top, spare);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    item.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    off = near(firstInkRow(render(item, QSize(100, 200))) - top, spare / 2);
    QVERIFY2(off.isEmpty(), qPrintable(off));

    // A block taller than the area starts at its top whatever the alignment.
    item.setGeometry(QRectF(0, 0, 100, lineHeight));
    item.setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // The area holds one of the three lines, while the image keeps its 200 rows, so a block
    // starting too low or too high would show.
    QCOMPARE(firstInkRow(render(item, QSize(100, 200))), top);
}

void tst_DisplayTexts::borderFromStyleSheet_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("complete");
    // A sheet without a usable border leaves the defaults: width 1, style 0 and no colour.
    QTest::addColumn<int>("width");
    // The numbers are those of Qt::PenStyle: 0 none, 1 solid, 2 dashed, 3 dotted.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("color");
    QTest::newRow("empty") << QString() << false << 1 << 0 << QString();
    QTest::newRow("other selector") << QStringLiteral("QLabel{\nborder: 2px solid #00ff00;\n}") << false << 1 << 0 << QString();
    QTest::newRow("solid green") << QStringLiteral("QSSLabel{\nborder: 2px solid #00ff00;\n}") << true << 2 << 1
                                 << QStringLiteral("#00ff00");
    // Parts read before the line runs out are kept, but without a colour the border is not
    // complete.
    QTest::newRow("no colour") << QStringLiteral("QSSLabel{\nborder: 2px solid;\n}") << false << 2 << 1 << QString();
    // Neither the space before the brace, the missing space after the colon nor the missing
    // semicolon matters.
    QTest::newRow("glued colon dash") << QStringLiteral("QSSLabel {\nborder:1px dash #123456\n}") << true << 1 << 2
                                      << QStringLiteral("#123456");
    QTest::newRow("width only") << QStringLiteral("QSSLabel{\nborder: 1px\n}") << false << 1 << 0 << QString();
    // A line of blanks ends the search, so the border below it is not read. A line with no
    // characters at all, as in the next row, is passed over.
    QTest::newRow("blank line ends") << QStringLiteral("QSSLabel{\n  \t\nborder: 2px solid #00ff00;\n}") << false << 1 << 0
                                     << QString();
    QTest::newRow("empty line skipped, s") << QStringLiteral("QSSLabel{\n\nborder: 3px s #0000ff;\n}") << true << 3 << 1
                                           << QStringLiteral("#0000ff");
    // Style words may be cut short: "d" means dashed, and one more letter, "do", means dotted.
    QTest::newRow("d") << QStringLiteral("QSSLabel{\nborder: 1px d #111111;\n}") << true << 1 << 2 << QStringLiteral("#111111");
    QTest::newRow("do, other lines skipped") << QStringLiteral("QSSLabel{\ncolor: red;\nborder : 4px do #222222;\n}")
                                             << true << 4 << 3 << QStringLiteral("#222222");
    // An unknown style word stops the reading: the width of 2 stays, the colour is not taken.
    QTest::newRow("unknown word") << QStringLiteral("QSSLabel{\nborder: 2px groove #00ff00;\n}") << false << 2 << 0
                                  << QString();
    // The no-break space does not separate words; it and the letter after it stay part of the
    // colour text up to the semicolon.
    QTest::newRow("latin-1 bytes") << QStringLiteral("QSSLabel{\nborder: 2px solid #00ff00\u00a0\u00ff;\n}") << true << 2
                                   << 1 << QStringLiteral("#00ff00\u00a0\u00ff");
}

void tst_DisplayTexts::borderFromStyleSheet()
{
    QFETCH(QString, sheet);
    QFETCH(bool, complete);
    QFETCH(int, width);
    QFETCH(int, style);
    QFETCH(QString, color);
    LabelStyle label;
    label.parseBorder(sheet);
    QCOMPARE(label.borderComplete, complete);
    QCOMPARE(label.borderWidth, width);
    QCOMPARE(label.borderStyle, style);
    QCOMPARE(label.borderColor, color);
    // An incomplete border draws no frame, even if width and style were read: the "no colour" row
    // has style 1 and still gets no pen.
    QCOMPARE(label.framePen().style(), complete ? Qt::PenStyle(style) : Qt::NoPen);
}

void tst_DisplayTexts::sheetColoursTextAndFill()
{
    TextField item;
    item.setGeometry(QRectF(0, 0, 120, 40));
    item.setText(QStringLiteral("WWWW"));
    item.setStyleSheet(QStringLiteral("QSSLabel{ color: #ff0000; background: #0000ff; }"));
    const QImage image = render(item, QSize(120, 40));
    // Near the top right corner there is no text, so this pixel shows the plain background.
    QCOMPARE(image.pixel(118, 2), qRgb(0, 0, 255));
    bool red = false;
    for (int y = 0; y < 40 && !red; ++y) {
        // Glyph edges blend with the blue background, so a mostly red pixel is enough; the loops
        // stop at the first one.
        for (int x = 0; x < 120 && !red; ++x)
            red = qRed(image.pixel(x, y)) > 200 && qBlue(image.pixel(x, y)) < 60;
    }
    QVERIFY(red);
}

// Captions written without a pen keep the stored brush's colour, as the item
// base draws them.
void tst_DisplayTexts::penlessTextTakesTheBrushColour()
{
    TextField item;
    item.setGeometry(QRectF(0, 0, 120, 40));
    item.setText(QStringLiteral("WWWW"));
    item.setBrush(QBrush(QColor(0, 0, 255)));
    // Style 0 is Qt::NoPen.
    item.setPenStyle(0);
    const QImage image = render(item, QSize(120, 40));
    int blue = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x)
            blue += image.pixelColor(x, y) == QColor(0, 0, 255) ? 1 : 0;
    }
    // Blended edge pixels do not match the exact colour, so this counts solid glyph pixels; more
    // than 20 of them rule out a chance hit.
    QVERIFY(blue > 20);
}

void tst_DisplayTexts::runningTextSteps_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("horizontal");
    // The sign is the way the box moves along its axis: 1 towards larger coordinates, -1 towards
    // smaller ones.
    QTest::addColumn<int>("sign");
    QTest::newRow("left to right") << int(TextField::LeftToRight) << true << 1;
    QTest::newRow("right to left") << int(TextField::RightToLeft) << true << -1;
    QTest::newRow("top to bottom") << int(TextField::TopToBottom) << false << 1;
    QTest::newRow("bottom to top") << int(TextField::BottomToTop) << false << -1;
}

void tst_DisplayTexts::runningTextSteps()
{
    QFETCH(int, direction);
    QFETCH(bool, horizontal);
    QFETCH(int, sign);
    TextField item;
    item.setGeometry(QRectF(100, 40, 200, 100));
    item.setText(QStringLiteral("Running"));
    item.setDirection(TextField::Direction(direction));
    item.setOffsetSpeed(10);
    // The box is as long as the text when it runs sideways and one line high when it runs up or
    // down.
    const int extent = horizontal ? textWidth(item) : QFontMetrics(item.font()).lineSpacing();
    const int low = horizontal ? 100 : 40;
    const int high = horizontal ? 300 : 140;
    // The box starts just outside the item, which spans 100 to 300 across and 40 to 140 down. A
    // text 50 wide starts at 100 - 50 = 50 when running right, and at 300 when running left.
    const int start = sign > 0 ? low - extent : high;
    const auto at = [&] { return horizontal ? item.scrollRect().x() : item.scrollRect().y(); };
    // The box is not set up before the first step.
    QVERIFY(!item.scrollRect().isValid());
    item.slot_timeout();
    QCOMPARE(at(), start + sign * 10);
    QCOMPARE(horizontal ? item.scrollRect().width() : item.scrollRect().height(), extent);
    // Across the running direction the box takes the item's full size.
    QCOMPARE(horizontal ? item.scrollRect().height() : item.scrollRect().width(), horizontal ? 100 : 200);
    // The step that leaves the item puts the box back at its start at once.
    int steps = 1;
    // The limit keeps the test from hanging if the box should not return to its start.
    while (at() != start && steps < 1000) {
        const int before = at();
        item.slot_timeout();
        ++steps;
        if (at() == start) {
            // With a text 50 wide running right, the box goes 60, 70, up to 290. The next step
            // would reach 300, the far edge, so it is back at 50 instead.
            QVERIFY(sign > 0 ? before + 10 >= high : before - 10 <= low - extent);
            break;
        }
        QCOMPARE(at(), before + sign * 10);
    }
    QCOMPARE(at(), start);
}

void tst_DisplayTexts::runningBoxKeptUntilReset()
{
    TextField item;
    item.setGeometry(QRectF(0, 0, 200, 30));
    item.setDirection(TextField::LeftToRight);
    item.setText(QStringLiteral("ab"));
    item.slot_timeout();
    const int narrow = item.scrollRect().width();
    item.setText(QStringLiteral("a much longer text"));
    item.slot_timeout();
    // The width is measured on the first step and kept, so a new text does not change it until
    // resetTextMetrics() is called.
    QCOMPARE(item.scrollRect().width(), narrow);
    item.resetTextMetrics();
    item.slot_timeout();
    QCOMPARE(item.scrollRect().width(), textWidth(item));
}

void tst_DisplayTexts::tagStartsAndStops_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("runs");
    QTest::newRow("0 stops") << QVariant(0) << false << false;
    QTest::newRow("2 stops") << QVariant(2) << false << false;
    QTest::newRow("1 runs") << QVariant(1) << false << true;
    // A value that is not a number is ignored, so the text goes on running; numbers other than 1
    // stop it.
    QTest::newRow("text changes nothing") << QVariant(QStringLiteral("x")) << false << true;
    QTest::newRow("hidden screen drops 0") << QVariant(0) << true << true;
}

void tst_DisplayTexts::tagStartsAndStops()
{
    QFETCH(QVariant, value);
    QFETCH(bool, hidden);
    QFETCH(bool, runs);
    QGraphicsScene scene;
    scene.setProperty("isVisible", true);
    auto *item = new TextField;
    scene.addItem(item);
    item->setDirection(TextField::LeftToRight);
    item->setTagId(5);
    // A direction and a tag alone do not start the text; it takes a value of 1.
    QVERIFY(!item->isScrollActive());
    // Every row starts from a running text, so a value that is ignored can be told from one that
    // stops it.
    item->slot_tagIdChanged(1, 0, 5);
    QVERIFY(item->isScrollActive());
    scene.setProperty("isVisible", !hidden);
    item->slot_tagIdChanged(value, 0, 5);
    // Made visible again so that the 1 sent at the end is not dropped along with the hidden
    // screen's values.
    scene.setProperty("isVisible", true);
    QCOMPARE(item->isScrollActive(), runs);

    // Without a direction nothing runs, whatever the tag says.
    item->setDirection(TextField::NoDirection);
    item->slot_tagIdChanged(1, 0, 5);
    QVERIFY(!item->isScrollActive());
}

QTEST_MAIN(tst_DisplayTexts)
#include "tst_DisplayTexts.moc"
