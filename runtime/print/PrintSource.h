#ifndef PRINTSOURCE_H
#define PRINTSOURCE_H

class QAbstractItemModel;

// What a view hands the printer server for a table print: the logical
// vertical resolution of the view's header image and the model to print.
// The server copies the rows at once, so the view may go away afterwards.
struct AlarmPrintSource
{
    int resolution = 0;
    QAbstractItemModel *model = nullptr;
};

#endif
