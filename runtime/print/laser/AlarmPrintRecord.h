#ifndef ALARMPRINTRECORD_H
#define ALARMPRINTRECORD_H

class QAbstractItemModel;

// What an alarm view hands the printer server (kinds 1 and 2): its logical
// vertical resolution and the model it shows. The server copies the model's
// texts at hand-over, so the view may change or go while it prints.
struct AlarmPrintRecord
{
    int dpi = 0;
    const QAbstractItemModel *model = nullptr;
};

#endif
