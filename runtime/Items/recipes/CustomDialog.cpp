/*
 * Builds a frameless popup with a list above a bar of two buttons and reports the chosen row by
 * signal. A tap merely remembers the row; OK emits currentIndexChanged with it and hides the
 * dialog, while Cancel just hides it. Since the buttons do not destroy the dialog, its owner can
 * refill it and call exec() again.
 */
#include "CustomDialog.h"

#include "CustomStringListModel.h"
#include "QSSListView.h"
#include "QSSScrollBar.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

CustomDialog::CustomDialog(CustomStringListModel *model, QWidget *parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_model(model)
    , m_list(new QSSListView)
    , m_ok(new QPushButton)
    , m_cancel(new QPushButton)
{
    // The dialog becomes the model's owner, so the caller must pass a heap object and not delete
    // it.
    m_model->setParent(this);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *inner = new QWidget(this);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(16, 16, 16, 16);
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list takes ownership of both bars and deletes the ones it had.
    m_list->setHorizontalScrollBar(new QSSScrollBar(Qt::Horizontal, m_list));
    m_list->setVerticalScrollBar(new QSSScrollBar(Qt::Vertical, m_list));
    m_list->setStyleSheet(QStringLiteral("QListView {  border: 2px solid lightGray;  border-radius: 8px;}"));
    innerLayout->addWidget(m_list);
    outer->addWidget(inner);
    auto *bar = new QWidget(this);
    bar->setStyleSheet(QStringLiteral("background-color: lightGray;"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(5, 5, 5, 5);
    // The stretching spacer takes the free width and pushes the buttons to the right.
    barLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    barLayout->addWidget(m_ok);
    barLayout->addWidget(m_cancel);
    outer->addWidget(bar);
    // The button texts are set in one place, for construction and for a later language change
    // alike.
    retranslate();
    connect(m_ok, &QPushButton::clicked, this, &CustomDialog::acceptSlot);
    connect(m_cancel, &QPushButton::clicked, this, &CustomDialog::rejectSlot);
    connect(m_list, &QListView::clicked, this, &CustomDialog::selectionChanged);
}

void CustomDialog::retranslate()
{
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
}

void CustomDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void CustomDialog::selectionChanged(const QModelIndex &index)
{
    m_clickedRow = index.row();
}

void CustomDialog::acceptSlot()
{
    // With no row ever tapped, OK closes the dialog without a signal, even if setCurrentRow has
    // highlighted one.
    if (m_clickedRow != -1)
        emit currentIndexChanged(m_clickedRow);
    // Hiding also ends the event loop of exec(), so its caller goes on.
    hide();
}

void CustomDialog::rejectSlot()
{
    hide();
}

void CustomDialog::setCurrentRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    // Moves the highlight without touching m_clickedRow, because the list's clicked signal comes
    // from the user's clicks and not from a selection made in code.
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->setFocus();
}

void CustomDialog::setListFont(const QFont &font)
{
    m_list->setFont(font);
}

void CustomDialog::setListPalette(const QPalette &palette, bool alternating)
{
    m_list->setPalette(palette);
    // The viewport is a widget of its own on which the rows are drawn, so it is given the palette
    // too.
    m_list->viewport()->setPalette(palette);
    m_list->setAlternatingRowColors(alternating);
    m_list->update();
}

void CustomDialog::setStringList(const QStringList &strings)
{
    m_model->setStringList(strings);
}

void CustomDialog::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Filled first, so that whatever is painted afterwards lies on the white ground.
    painter.fillRect(rect(), QColor(255, 255, 255));
    QDialog::paintEvent(event);
}
