/*
 * Draws the same entry field twice, once by its own paint code and once by a subclass that paints
 * the general way, and compares the two pictures. A data row is a Look; render() applies it to a
 * field, brings the field into the wanted state in the shared scene and grabs the viewport. Both
 * fields go through the same steps there, so a difference comes from the painting. The style
 * source is shared between fields, so render() puts a foreign sheet on it before a field is drawn.
 * The application style is installed before the first field exists.
 */
#include "HMIStyle.h"
#include "LineEditItem.h"
#include "QSSLineEdit.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "StyleSheetPalette.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGraphicsItem>
#include <QTextLine>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The field drawn the general way Qt's own line edit draws: the style's
// frame primitive on every paint, the text through QTextLayout with the
// selection as a format range. The field's own drawing must look the same.
class GeneralPathField : public LineEditItem
{
public:
    // Fields share one hidden style source: leaves another field's sheet on it.
    static void leaveForeignSheet()
    {
        // A field that trusts the source to still hold its own sheet would come out yellow with a
        // red border, and the comparison would show it.
        styleSource()->setStyleSheet(QStringLiteral("QSSLineEdit{border: 7px solid red; background: yellow;}"));
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        QSSLineEdit *source = styleSource();
        // The source may hold another field's sheet, so it is checked on each paint. Setting a
        // sheet makes the widget work out its style again, hence the comparison first.
        if (source->styleSheet() != styleSheet())
            source->setStyleSheet(styleSheet());
        QPalette palette = option->palette;
        if (isEnabled()) {
            // The item's pen and brush take the place of the palette's colours before the style
            // sees them; a sheet on the source can still overrule both.
            palette.setColor(QPalette::All, QPalette::WindowText, pen().color());
            palette.setBrush(QPalette::All, QPalette::Base, brush());
        } else {
            const QColor face(212, 208, 200);
            // darker(200) halves the brightness: 212, 208, 200 becomes about 106, 104, 100.
            palette.setColor(QPalette::All, QPalette::WindowText, face.darker(200));
            palette.setBrush(QPalette::All, QPalette::Base, QBrush(face));
        }
        QStyleOptionFrame frame;
        // initFrom() fills in the state, rectangle and palette of the hidden widget, so the item's
        // own values must be set after it, not before.
        frame.initFrom(source);
        frame.lineWidth = source->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, source);
        frame.midLineWidth = 0;
        frame.state = option->state | QStyle::State_Sunken;
        frame.rect = boundingRect().toRect();
        frame.palette = palette;
        painter->save();
        // With fill style 0 neither frame nor background is drawn, and the text stands directly on
        // the screen.
        if (fillStyle() != 0)
            source->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, source);
        // The clip is set after the panel, so it limits the text but not the frame.
        painter->setClipRect(option->exposedRect);
        painter->setPen(pen());
        painter->setFont(font());
        if (hasFocus())
            drawEditing(painter);
        else
            drawIdle(painter);
        painter->restore();
    }

private:
    void drawIdle(QPainter *painter)
    {
        QPalette sheetPalette;
        // If the sheet yields no palette, the item's own pen, set in paint(), stays in force.
        if (styleSheetPalette(styleSource(), styleSheet(), &sheetPalette)) {
            painter->setPen(sheetPalette.color(QPalette::WindowText));
            painter->setBrush(sheetPalette.base().color());
        }
        painter->drawText(geometry().adjusted(3, 3, -3, -3), int(alignment()), layoutText());
    }

    void drawEditing(QPainter *painter)
    {
        QTextLayout layout(layoutText(), font());
        // A line given no width takes the whole text when the layout ends, so the text stays on
        // one line and its width is read after endLayout().
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        QVector<QTextLayout::FormatRange> selection;
        // A negative start or an empty length adds no range, and the text is drawn in the
        // painter's pen alone.
        if (selectionStart() >= 0 && selectionLength() > 0) {
            QTextLayout::FormatRange range;
            range.start = selectionStart();
            range.length = selectionLength();
            range.format.setForeground(Qt::white);
            range.format.setBackground(QColor(49, 106, 197));
            selection.append(range);
        }
        const QRectF area = boundingRect().adjusted(2, 0, -2, 0);
        // Intersecting keeps the exposed-rectangle clip from paint() in force; a plain
        // setClipRect() would replace it.
        painter->setClipRect(area.adjusted(0, 0, 1, 1), Qt::IntersectClip);
        const qreal textWidth = qRound(line.naturalTextWidth());
        const qreal caretX = line.cursorToX(cursorPosition());
        // Scrolls just far enough to keep the caret in sight. With an area 86 wide and a text of
        // 100, a caret at 100 gives 100 - 86 + 1 = 15, so it stands at 85. Back at 5 it lies left
        // of the view, and the scroll becomes 5. If the text shrinks to 95 at a scroll of 20, then
        // 100 - 20 = 80 leaves a gap, and the scroll falls to 100 - 86 - 4 = 10.
        if (textWidth + 9 > area.width()) {
            if (caretX - m_scroll >= area.width())
                m_scroll = caretX - area.width() + 1;
            else if (caretX - m_scroll < 0)
                m_scroll = caretX;
            else if ((textWidth + 5) - m_scroll < area.width())
                m_scroll = std::max<qreal>(0, (textWidth + 5) - area.width() - 4);
        } else {
            m_scroll = 0;
        }
        // Centring cuts to whole pixels: a height of 24 and a line of 15 give 4, not 4.5.
        qreal top = 0;
        if (alignment() & Qt::AlignTop)
            top = 3;
        else if (alignment() & Qt::AlignBottom)
            top = area.height() - line.height();
        else
            top = int((boundingRect().height() - line.height()) / 2);
        const QPointF origin(area.left() - m_scroll + horizontalTextOffset(), area.top() + top);
        layout.draw(painter, origin, selection);
        if (isCursorVisible())
            layout.drawCursor(painter, origin, cursorPosition());
    }

    // Kept from paint to paint: the text moves only when the rules in drawEditing() ask for it, so
    // a picture can depend on the paints before it.
    qreal m_scroll = 0;
};

// The order matters: render() gives the focus to AllSelected and whatever follows it.
enum class State { Idle, Disabled, AllSelected, EndSelected, Caret };

const QString kBorderSheet = QStringLiteral(
    "QSSLineEdit{border: 2px solid #3060a0; border-radius: 5px; background-color: #fff4d0; color: #402000;}");

// One data row. The defaults describe a plain idle field; the size has none and is invalid until a
// row sets it.
struct Look
{
    QSizeF size;
    QString sheet;
    State state = State::Idle;
    QString text = QStringLiteral("123.45");
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    LineEditItem::EchoMode echo = LineEditItem::Normal;
    qreal viewScale = 1;
    int letterSpace = 0;
    bool italic = false;
    // Drawn with the other sheet first, then given this one.
    bool restyledAfterPaint = false;
};

} // namespace

// Lets a Look travel through a test data column. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Look)

// The entry field's drawing, state by state, pixel by pixel against the
// general drawing it replaces (the field the operator taps is repainted on
// every opening of the keyboard: its drawing takes shortcuts).
class tst_EntryFieldPaint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void looksAsTheGeneralDrawing_data();
    void looksAsTheGeneralDrawing();

private:
    QImage render(LineEditItem *field, const Look &look);

    // Declared before the view, so the view is destroyed before the scene it shows.
    ScreenScene m_scene;
    std::unique_ptr<ScreenView> m_view;
};

void tst_EntryFieldPaint::initTestCase()
{
    m_scene.setSceneRect(0, 0, 300, 80);
    m_scene.setBackgroundBrush(QColor(90, 140, 110));
    m_view.reset(new ScreenView);
    m_view->setScene(&m_scene);
    m_view->resize(300, 80);
    m_view->show();
    m_view->activateWindow();
    // An item gets keyboard focus only in an active window; without this wait the focused rows
    // could end in a null picture.
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
}

void tst_EntryFieldPaint::cleanupTestCase()
{
    m_view.reset();
    LineEditItem::releaseSharedObjects();
}

// Two sizes, two sheets and five states give 20 rows. The 11 special rows after them are copies of
// one another with a few members changed, so a change to an early copy carries over to the later
// ones.
void tst_EntryFieldPaint::looksAsTheGeneralDrawing_data()
{
    QTest::addColumn<Look>("look");
    const struct
    {
        const char *name;
        State state;
    } states[] = { { "idle", State::Idle },
                   { "disabled", State::Disabled },
                   { "focused, all selected", State::AllSelected },
                   { "focused, end selected", State::EndSelected },
                   { "focused, caret only", State::Caret } };
    for (const QSizeF size : { QSizeF(160, 40), QSizeF(90, 24) }) {
        for (const bool bordered : { false, true }) {
            for (const auto &s : states) {
                Look look;
                look.size = size;
                look.sheet = bordered ? kBorderSheet : QString();
                look.state = s.state;
                QTest::addRow("%dx%d, %s, %s", int(size.width()), int(size.height()),
                              bordered ? "sheet border" : "no sheet", s.name)
                    << look;
            }
        }
    }
    Look password;
    password.size = QSizeF(160, 40);
    password.state = State::AllSelected;
    password.echo = LineEditItem::Password;
    QTest::newRow("password, focused, all selected") << password;
    // The copy also takes over the password echo, which has to be set back to Normal.
    Look right = password;
    right.echo = LineEditItem::Normal;
    right.alignment = Qt::AlignRight | Qt::AlignVCenter;
    right.state = State::EndSelected;
    QTest::newRow("right aligned, end selected") << right;
    Look longer = right;
    longer.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    longer.size = QSizeF(90, 24);
    // Sixteen digits in a field 90 wide bring the scrolling into play.
    longer.text = QStringLiteral("1234567890123456");
    longer.state = State::AllSelected;
    QTest::newRow("text wider than the field, all selected") << longer;
    Look scaled = password;
    scaled.echo = LineEditItem::Normal;
    scaled.viewScale = 1.5;
    QTest::newRow("scaled view, all selected") << scaled;
    scaled.sheet = kBorderSheet;
    scaled.state = State::Caret;
    QTest::newRow("scaled view, sheet border, caret") << scaled;
    Look restyled = password;
    restyled.echo = LineEditItem::Normal;
    // The sheet member names the final sheet. Empty here, it makes render() paint with the border
    // sheet first and then take it away.
    restyled.restyledAfterPaint = true;
    QTest::newRow("sheet removed while focused") << restyled;
    restyled.sheet = kBorderSheet;
    QTest::newRow("sheet given while focused") << restyled;
    restyled.state = State::Idle;
    QTest::newRow("sheet given after an idle paint") << restyled;
    restyled.sheet.clear();
    QTest::newRow("sheet removed after an idle paint") << restyled;
    // Ink past the last letter's advance is drawn beside the selection.
    Look closer = password;
    closer.echo = LineEditItem::Normal;
    closer.letterSpace = -3;
    QTest::newRow("letters drawn closer, all selected") << closer;
    Look italic = closer;
    italic.letterSpace = 0;
    italic.italic = true;
    italic.text = QStringLiteral("12.5f");
    QTest::newRow("italic, ends in f, all selected") << italic;
}

// Puts the field into the given look and returns the viewport's picture, or a null one if the
// focus or the bare caret could not be had. The caller keeps ownership: the field is taken out of
// the scene at the end, and after an early return its deletion does that.
QImage tst_EntryFieldPaint::render(LineEditItem *field, const Look &look)
{
    field->setGeometry(QRectF(QPointF(0, 0), look.size));
    field->setAlignment(look.alignment);
    field->setEchoMode(look.echo);
    QFont font = field->AbstractItem::font();
    font.setItalic(look.italic);
    field->setFont(font);
    field->setLetterSpace(look.letterSpace);
    // The first sheet is the opposite of the final one: the border sheet if the look ends with
    // none, none if it ends with the border.
    field->setStyleSheet(look.restyledAfterPaint ? (look.sheet.isEmpty() ? kBorderSheet : QString()) : look.sheet);
    field->setText(look.text);
    field->setPos(20, 12);
    m_view->resetTransform();
    m_view->scale(look.viewScale, look.viewScale);
    GeneralPathField::leaveForeignSheet();
    m_scene.addItem(field);
    if (look.state == State::Disabled)
        field->setEnabled(false);
    if (look.state >= State::AllSelected) {
        // Comes after addItem(), as focus belongs to the scene. AllSelected does nothing further:
        // taking the focus has to select the text by itself.
        field->setFocus();
        if (!field->hasFocus())
            return QImage();
        if (look.state == State::EndSelected) {
            QTest::keyClick(m_view->viewport(), Qt::Key_Left);
            QTest::keyClick(m_view->viewport(), Qt::Key_Left, Qt::ShiftModifier);
            QTest::keyClick(m_view->viewport(), Qt::Key_Left, Qt::ShiftModifier);
        } else if (look.state == State::Caret) {
            // The first press selects everything, the second puts the caret.
            const QPoint at = m_view->mapFromScene(field->mapToScene(QPointF(look.size.width() / 3, 8)));
            // The point went through the view's transform, so a scaled view is pressed at the same
            // spot of the field as an unscaled one.
            QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            if (field->selectionLength() != 0)
                return QImage();
        }
        // The blink timer may have hidden the caret: both drawings show it.
        if (!field->isCursorVisible())
            field->blinkCursor();
    }
    if (look.restyledAfterPaint) {
        // This grab forces a real paint with the first sheet, so that whatever the field keeps
        // from it is in place when the sheet changes.
        m_view->viewport()->grab();
        field->setStyleSheet(look.sheet);
    }
    // Fixes the pixel layout to 32 bits, which the QRgb reads in the comparison depend on.
    const QImage image = m_view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    m_scene.removeItem(field);
    return image;
}

void tst_EntryFieldPaint::looksAsTheGeneralDrawing()
{
    QFETCH(Look, look);
    std::unique_ptr<LineEditItem> field(new LineEditItem);
    const QImage drawn = render(field.get(), look);
    std::unique_ptr<LineEditItem> general(new GeneralPathField);
    const QImage expected = render(general.get(), look);
    QVERIFY2(!drawn.isNull() && !expected.isNull(), "the field took no focus or kept its selection");
    // The loops below read both pictures within the bounds of the first, so the sizes must agree
    // before them.
    QCOMPARE(drawn.size(), expected.size());
    // Exact, but for one step of one channel where a focused frame's
    // antialiased corners are blended onto the screen from a kept picture
    // instead of drawn onto it.
    constexpr int kTolerance = 1;
    int worst = 0;
    QPoint worstAt;
    for (int y = 0; y < drawn.height(); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        const QRgb *b = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            // The largest of the three channel differences counts, not their sum: 100, 50, 20
            // against 101, 50, 22 gives 2.
            const int distance = std::max({ std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                            std::abs(qBlue(a[x]) - qBlue(b[x])) });
            // Being strictly greater, it keeps the first pixel, row by row, that shows the worst
            // distance.
            if (distance > worst) {
                worst = distance;
                worstAt = QPoint(x, y);
            }
        }
    }
    if (worst > kTolerance) {
        // Row names hold commas and blanks; each run of such characters becomes one hyphen, as in
        // entry-field-160x40-no-sheet-idle.
        const QString stem = QDir::temp().filePath(QStringLiteral("entry-field-%1").arg(QTest::currentDataTag())
                                                       .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                                                QStringLiteral("-")));
        drawn.save(stem + QStringLiteral("-drawn.png"));
        expected.save(stem + QStringLiteral("-expected.png"));
        QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs by %3 (saved as %4-*.png)")
                             .arg(worstAt.x())
                             .arg(worstAt.y())
                             .arg(worst)
                             .arg(stem)));
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Set before the test object and its fields exist, which is why the program has its own
    // main(). The application takes ownership of the style.
    app.setStyle(new HMIStyle(false));
    tst_EntryFieldPaint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EntryFieldPaint.moc"
