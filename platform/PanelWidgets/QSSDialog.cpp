/*
 * Builds a dialog without a system frame and does the frame's work itself. The constructor stacks
 * a title row over an empty content layout for callers to fill, and paintEvent draws background,
 * title band and border beneath them. The mouse handlers share m_dragging and m_dragOffset: a
 * press sets them, moves use them, a release ends the drag.
 */
#include "QSSDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTitleHeight = 32;

} // namespace

QSSDialog::QSSDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint)
    , m_title(new QLabel(this))
    , m_close(new QPushButton(QStringLiteral("\u00D7"), this))
    , m_content(new QVBoxLayout)
{
    m_title->setObjectName(QStringLiteral("QSSDialogTitle"));
    m_title->setFixedHeight(kTitleHeight);
    m_close->setObjectName(QStringLiteral("QSSDialogClose"));
    m_close->setFixedSize(kTitleHeight, kTitleHeight);
    m_close->setFlat(true);
    // A click on the cross takes no focus from an editor; the Tab key still reaches it.
    m_close->setFocusPolicy(Qt::TabFocus);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto *titleBar = new QHBoxLayout;
    titleBar->setContentsMargins(0, 0, 0, 0);
    titleBar->setSpacing(0);
    titleBar->addWidget(m_title, 1);
    titleBar->addWidget(m_close);

    auto *frame = new QVBoxLayout(this);
    // One pixel at each edge stays free for the border that paintEvent draws, which is why the
    // title band is kTitleHeight + 1 high.
    frame->setContentsMargins(1, 1, 1, 1);
    frame->setSpacing(0);
    frame->addLayout(titleBar);
    frame->addLayout(m_content, 1);
}

void QSSDialog::setTitle(const QString &title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

QString QSSDialog::title() const
{
    return m_title->text();
}

void QSSDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QSSDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // With the title label hidden the band has no height and nothing is drawn.
    painter.fillRect(QRect(0, 0, width(), m_title->isVisible() ? kTitleHeight + 1 : 0), palette().mid());
    painter.setPen(palette().dark().color());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void QSSDialog::mousePressEvent(QMouseEvent *event)
{
    // Label geometry and event position are both in dialog coordinates; the close button lies
    // outside the label and starts no drag.
    m_dragging = event->button() == Qt::LeftButton && m_title->isVisible()
        && m_title->geometry().contains(event->pos());
    // A press at (130, 60) on a dialog at (100, 50) stores (30, 10); with the pointer at (200,
    // 100) the dialog moves to (170, 90).
    m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void QSSDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPos() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void QSSDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
