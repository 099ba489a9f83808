/*
 * Builds the frame the keyboards share and handles its styling, dragging, showing and painting.
 * The constructor makes the input line, the refusal label and the drag handle but installs no
 * layout, so a derived panel has to place the row. Showing the panel, or restyling it while
 * visible, leads to settleOpaqueness, which draws it into an image to decide whether Qt may skip
 * what lies beneath; paintEvent follows that decision. Hiding resets keys and refusal before
 * hidden is emitted.
 */
#include "BaseInputPanel.h"

#include "HPushButton.h"
#include "InputLine.h"
#include "MoveButton.h"
#include "PressPosition.h"
#include "StyleSheetPalette.h"

#include <QBoxLayout>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace {

void fitInputLine(QLineEdit *edit)
{
    // A font 20 pixels high gives a line of at least 30. A style sheet can change the font, so
    // setPanelStyle calls this again.
    edit->setMinimumHeight(edit->fontMetrics().height() + 10);
}

} // namespace

BaseInputPanel::BaseInputPanel(InputContext *context, QWidget *parent)
    : QFrame(parent)
    , m_inputContext(context)
    , m_inputEdit(new InputLine(this))
    , m_moveButton(new MoveButton(this))
    , m_refusalLabel(new QLabel(this))
    , m_lineRow(new QHBoxLayout)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_StyledBackground);
    PressPosition::ignorePressesOn(this);
    m_inputEdit->setObjectName(QStringLiteral("inputEdit"));
    m_inputEdit->setReadOnly(true);
    m_inputEdit->setFocusPolicy(Qt::NoFocus);
    fitInputLine(m_inputEdit);
    // Beside the line, in its row and never taller than the line: showing
    // it moves no key. The line keeps at least half of the row.
    m_refusalLabel->setObjectName(QStringLiteral("refusalLabel"));
    m_refusalLabel->setWordWrap(true);
    m_refusalLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The Ignored vertical policy keeps the label's own height out of the row's calculation, so a
    // long wrapped text cannot stretch it.
    m_refusalLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_refusalLabel->hide();
    m_lineRow->setContentsMargins(0, 0, 0, 0);
    m_lineRow->setSpacing(1);
    m_lineRow->addWidget(m_inputEdit, 1);
    m_lineRow->addWidget(m_refusalLabel, 1);
    connect(m_moveButton, &MoveButton::moveDistance, this, &BaseInputPanel::slot_moveKeyboard);
}

void BaseInputPanel::showRefusal(const QString &text)
{
    if (text.isEmpty()) {
        m_refusalLabel->hide();
        return;
    }
    m_refusalLabel->setText(text);
    m_refusalLabel->show();
}

bool BaseInputPanel::showsRefusal() const
{
    // isHidden asks for the label's own state; isVisible would be false whenever the panel itself
    // is not on screen.
    return !m_refusalLabel->isHidden();
}

void BaseInputPanel::setTipText(const QString &text)
{
    m_tipText = text;
}

void BaseInputPanel::setPanelStyle(const QString &styleSheet)
{
    setStyleSheet(styleSheet);
    // Polishing applies the new sheet to panel and children at once; otherwise the line's height
    // could be measured with the old font.
    ensurePolished();
    for (QWidget *child : findChildren<QWidget *>())
        child->ensurePolished();
    fitInputLine(m_inputEdit);
    if (isVisible())
        settleOpaqueness();
}

void BaseInputPanel::releaseKeys()
{
    for (HPushButton *key : findChildren<HPushButton *>())
        key->releaseKey();
}

void BaseInputPanel::dropNativeWindow()
{
    if (!isVisible() && windowHandle())
        destroy();
}

void BaseInputPanel::slot_moveKeyboard(const QPoint &distance)
{
    QPoint to = pos() + distance;
    to.setX(qMax(to.x(), m_moveBounds.isValid() ? m_moveBounds.left() : 0));
    to.setY(qMax(to.y(), m_moveBounds.isValid() ? m_moveBounds.top() : 0));
    if (m_moveBounds.isValid()) {
        // QRect::right() is the last column inside, hence the + 1. With bounds from 0 to 799 and a
        // panel 300 wide, x 600 becomes 500. For a panel 900 wide the result would be -100, which
        // qMax lifts to 0: an oversized panel keeps its left edge in view.
        if (to.x() + width() > m_moveBounds.right() + 1)
            to.setX(qMax(m_moveBounds.left(), m_moveBounds.right() + 1 - width()));
        if (to.y() + height() > m_moveBounds.bottom() + 1)
            to.setY(qMax(m_moveBounds.top(), m_moveBounds.bottom() + 1 - height()));
    }
    move(to);
}

void BaseInputPanel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void BaseInputPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    settleOpaqueness();
}

void BaseInputPanel::settleOpaqueness()
{
    if (size() == m_probedSize && styleSheet() == m_probedSheet && style() == m_probedStyle)
        return;
    // Stored before the scan, so that a panel found translucent is remembered too and not drawn
    // again at its next opening.
    m_probedSize = size();
    m_probedSheet = styleSheet();
    m_probedStyle = style();
    // The panel's own drawing, without its keys, on a transparent picture.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QImage probe(size(), QImage::Format_ARGB32);
    probe.fill(Qt::transparent);
    render(&probe, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < probe.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x) {
            // A single pixel below full alpha, such as a rounded corner, leaves the attribute off.
            // With it on, Qt would not paint the window beneath and such pixels could show
            // leftovers.
            if (qAlpha(line[x]) != 255)
                return;
        }
    }
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void BaseInputPanel::paintEvent(QPaintEvent *event)
{
    // Qt leaves an opaque widget's styled background to the widget.
    if (testAttribute(Qt::WA_OpaquePaintEvent) && testAttribute(Qt::WA_StyledBackground)) {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    QFrame::paintEvent(event);
}

void BaseInputPanel::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    releaseKeys();
    m_refusalLabel->hide();
    emit hidden();
}

QColor BaseInputPanel::iconColour(QWidget *enterKey)
{
    QPalette palette;
    if (!enterKey || !styleSheetPalette(enterKey, QString(), &palette))
        return QColor();
    return palette.brush(palette.currentColorGroup(), QPalette::ButtonText).color();
}

QPixmap BaseInputPanel::tintedIcon(const QString &resource, const QColor &colour, const QSize &size)
{
    QFile file(resource);
    if (!size.isValid() || size.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QPixmap();
    QString svg = QString::fromUtf8(file.readAll());
    // The colour is swapped in the SVG source as plain, case-sensitive text, so only shapes
    // written with exactly this value take the new colour. Red, for instance, goes in as
    // "#ff0000"; name() drops any alpha.
    svg.replace(QStringLiteral("#051D43"), colour.isValid() ? colour.name() : QStringLiteral("#000000"));
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return QPixmap();
    QPixmap pixmap(size);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}
