#ifndef POLLEDITEMS_H
#define POLLEDITEMS_H

#include <QList>

class AlarmBar;
class DateTimeField;
class FlowBlock;
class GifDisplayItem;
class GraphicIOField;
class OperationRecordView;
class StringIOField;
class TextField;
class TimerItem;

// The items of all loaded screens that the periodic ticks step, each list in
// creation order. The item factory is their only writer; entries stay until
// the program ends (loaded screens stay loaded).
struct PolledItems
{
    QList<TimerItem *> timerItems;
    QList<DateTimeField *> dateTimeFields;
    QList<FlowBlock *> flowBlocks;
    QList<GifDisplayItem *> gifItems;
    QList<TextField *> scrollingTexts;
    QList<StringIOField *> scrollingStringFields;
    QList<GraphicIOField *> pictureIOFields;
    QList<AlarmBar *> alarmBars;
    QList<OperationRecordView *> operationRecordViews;
};

#endif
