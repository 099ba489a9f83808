#ifndef POLLEDITEMS_H
#define POLLEDITEMS_H

#include <QList>
#include <QPointer>

#include <algorithm>

class AlarmBar;
class DataView;
class DateTimeField;
class FlowBlock;
class GifDisplayItem;
class GraphicIOField;
class LedLightItem;
class OperationRecordView;
class StringIOField;
class TextField;
class TimerItem;

// One kind of polled item, in creation order. Entries are weak: an item
// deleted with its scene leaves a null entry, which the next prune drops, so
// a tick never calls a deleted item.
template <typename T>
class PolledList
{
public:
    void append(T *item) { m_items.append(QPointer<T>(item)); }
    // Drops the entries of deleted items.
    void prune()
    {
        m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [](const QPointer<T> &p) { return p.isNull(); }),
                      m_items.end());
    }
    // The items alive now (a snapshot: a tick step may delete one).
    QList<T *> items() const
    {
        QList<T *> alive;
        alive.reserve(m_items.size());
        for (const QPointer<T> &item : m_items) {
            if (item)
                alive.append(item.data());
        }
        return alive;
    }
    operator QList<T *>() const { return items(); }
    int size() const { return m_items.size(); }

private:
    QList<QPointer<T>> m_items;
};

// The items of all loaded screens that the periodic ticks step, each list in
// creation order. The item factory is their only writer.
struct PolledItems
{
    PolledList<TimerItem> timerItems;
    PolledList<DateTimeField> dateTimeFields;
    PolledList<FlowBlock> flowBlocks;
    PolledList<GifDisplayItem> gifItems;
    PolledList<TextField> scrollingTexts;
    PolledList<StringIOField> scrollingStringFields;
    PolledList<GraphicIOField> pictureIOFields;
    PolledList<AlarmBar> alarmBars;
    PolledList<OperationRecordView> operationRecordViews;
    PolledList<LedLightItem> ledRings;
    // Told by the main window when the log database is made or a log cleared.
    PolledList<DataView> dataViews;
};

#endif
