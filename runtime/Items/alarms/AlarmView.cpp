#include "AlarmView.h"

#include "AlarmLogModel.h"
#include "AlarmManager.h"
#include "AlarmModel.h"
#include "AlarmTranslate.h"
#include "ButtonItem.h"
#include "ScrollBar.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

constexpr int AlarmView::kShownColumns[];

AlarmView::AlarmView(QGraphicsItem *parent)
    : GraphicsWidget(parent)
    , m_ackButton(new ButtonItem(60, 30, this))
    , m_upButton(new ButtonItem(40, 30, this))
    , m_downButton(new ButtonItem(40, 30, this))
    , m_scrollBar(new ScrollBar(this))
{
    setFlag(QGraphicsItem::ItemIsFocusable);
    m_ackButton->setText(QStringLiteral("Ack"));
    m_upButton->setText(QStringLiteral("^"));
    m_downButton->setText(QStringLiteral("v"));
    connect(m_ackButton, &ButtonItem::clicked, this, &AlarmView::slot_ackClicked);
    connect(m_upButton, &ButtonItem::clicked, this, &AlarmView::slot_rowUp);
    connect(m_downButton, &ButtonItem::clicked, this, &AlarmView::slot_rowDown);
    placeButtons();
}

AlarmView::~AlarmView() = default;

QString AlarmView::translateText(const QString &text)
{
    return alarmTranslateText(text);
}

void AlarmView::setModelId(int id)
{
    m_modelId = id;
    if (m_liveModel)
        disconnect(m_liveModel, nullptr, this, nullptr);
    m_liveModel = AlarmManager::liveModel(id);
    m_historyModel = m_liveModel ? nullptr : AlarmManager::historyModel(id);
    if (m_liveModel) {
        connect(m_liveModel, &AlarmModel::enableUpdate, this, &AlarmView::slot_alarmlogUpdate);
    } else if (m_historyModel) {
        connect(m_historyModel, &AlarmLogModel::enableUpdate, this, &AlarmView::slot_alarmlogUpdate);
        m_historyModel->setView(this);
        m_historyModel->setViewShown(true);
        m_historyModel->init();
        m_historyModel->slot_updateModel(true, true);
    }
    m_ackButton->setVisible(m_liveModel != nullptr);
    update();
}

QAbstractItemModel *AlarmView::shownModel() const
{
    if (m_liveModel)
        return m_liveModel->activeModel();
    if (m_historyModel)
        return m_historyModel->activeModel();
    return nullptr;
}

bool AlarmView::hasAlarms() const
{
    return rowCount() > 0;
}

int AlarmView::rowCount() const
{
    if (m_liveModel)
        return m_liveModel->activeRowCount();
    return m_historyModel ? m_historyModel->activeRowCount() : 0;
}

qreal AlarmView::headerHeight() const
{
    return m_headerVisible ? m_rowHeight : 0;
}

int AlarmView::visibleRows() const
{
    const qreal area = size().height() - headerHeight() - kButtonBarHeight;
    return area > 0 ? int(area / m_rowHeight) : 0;
}

QRectF AlarmView::rowRect(int shownRow) const
{
    return QRectF(0, headerHeight() + shownRow * m_rowHeight, size().width(), m_rowHeight);
}

void AlarmView::keepRows()
{
    const int rows = rowCount();
    if (m_currentRow >= rows)
        m_currentRow = rows - 1;
    const int shown = qMax(1, visibleRows());
    if (m_currentRow >= 0 && m_currentRow < m_topRow)
        m_topRow = m_currentRow;
    if (m_currentRow >= m_topRow + shown)
        m_topRow = m_currentRow - shown + 1;
    m_topRow = qBound(0, m_topRow, qMax(0, rows - shown));
    m_scrollBar->setRows(rows, visibleRows(), m_topRow);
}

void AlarmView::refresh()
{
    if (m_historyModel)
        m_historyModel->slot_updateModel(true, true);
    keepRows();
    update();
}

void AlarmView::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_currentRow = row;
    keepRows();
    emit currentRowChanged(row);
    update();
}

void AlarmView::slot_rowUp()
{
    setCurrentRow(m_currentRow <= 0 ? 0 : m_currentRow - 1);
}

void AlarmView::slot_rowDown()
{
    setCurrentRow(m_currentRow + 1);
}

void AlarmView::slot_alarmlogUpdate()
{
    keepRows();
    update();
}

void AlarmView::slot_ackClicked()
{
    if (!m_liveModel || m_currentRow < 0 || m_currentRow >= rowCount())
        return;
    // With a filter the shown row is a copy: acknowledge the alarm it shows.
    QAbstractItemModel *shown = m_liveModel->activeModel();
    int row = m_currentRow;
    if (shown != m_liveModel) {
        const QModelIndex first = shown->index(m_currentRow, AlarmModel::TextColumn);
        bool ok = false;
        const int id = first.data(AlarmModel::IdRole).toString().toInt(&ok);
        row = ok && id >= 0 ? m_liveModel->rowOfId(id)
                            : m_liveModel->rowOfSystemContent(shown->index(m_currentRow, AlarmModel::NumberColumn)
                                                                  .data(Qt::EditRole)
                                                                  .toInt(),
                                                              first.data(AlarmModel::ValuesRole).toString());
    }
    if (row >= 0)
        m_liveModel->slot_ackClicked(row);
}

void AlarmView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const qreal y = event->pos().y() - headerHeight();
    if (y >= 0 && y < visibleRows() * m_rowHeight)
        setCurrentRow(m_topRow + int(y / m_rowHeight));
    event->accept();
}

void AlarmView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        slot_rowUp();
        break;
    case Qt::Key_Down:
        slot_rowDown();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        slot_ackClicked();
        break;
    default:
        GraphicsWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void AlarmView::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    GraphicsWidget::resizeEvent(event);
    placeButtons();
    keepRows();
}

void AlarmView::placeButtons()
{
    const QSizeF s = size();
    const qreal y = s.height() - kButtonBarHeight / 2.0;
    m_ackButton->setPos(s.width() - 40, y);
    m_downButton->setPos(s.width() - 100, y);
    m_upButton->setPos(s.width() - 145, y);
    m_scrollBar->setPos(s.width() - ScrollBar::kWidth, headerHeight());
    m_scrollBar->setLength(int(qMax<qreal>(0, s.height() - headerHeight() - kButtonBarHeight)));
}

void AlarmView::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF frame(QPointF(0, 0), size());
    painter->setFont(font());
    painter->setPen(Qt::black);
    painter->setBrush(Qt::white);
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    QAbstractItemModel *model = shownModel();
    constexpr int columns = int(sizeof kShownColumns / sizeof kShownColumns[0]);
    // Text gets the room the fixed columns leave.
    const qreal fixed = 80;
    const qreal textWidth = qMax<qreal>(fixed, frame.width() - fixed * (columns - 1));
    auto columnRect = [&](int c, qreal top) {
        qreal x = 0;
        for (int i = 0; i < c; ++i)
            x += kShownColumns[i] == 0 ? textWidth : fixed;
        return QRectF(x, top, kShownColumns[c] == 0 ? textWidth : fixed, m_rowHeight);
    };
    if (m_headerVisible) {
        painter->fillRect(QRectF(0, 0, frame.width(), m_rowHeight), m_headerColor);
        for (int c = 0; c < columns; ++c) {
            const QString title = model ? model->headerData(kShownColumns[c], Qt::Horizontal).toString() : QString();
            painter->drawText(columnRect(c, 0).adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        }
    }
    if (!model)
        return;
    const int shown = visibleRows();
    for (int i = 0; i < shown && m_topRow + i < model->rowCount(); ++i) {
        const int row = m_topRow + i;
        const QRectF r = rowRect(i);
        const QVariant background = model->index(row, 0).data(Qt::BackgroundRole);
        if (background.canConvert<QColor>())
            painter->fillRect(r, background.value<QColor>());
        if (row == m_currentRow)
            painter->fillRect(r, m_selectColor);
        painter->setPen(m_textColor);
        for (int c = 0; c < columns; ++c) {
            const QString text = model->index(row, kShownColumns[c]).data(Qt::DisplayRole).toString();
            painter->drawText(columnRect(c, r.top()).adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        }
    }
}
