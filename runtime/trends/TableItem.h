#ifndef TABLEITEM_H
#define TABLEITEM_H

// Stand-in for the value table item until it is built: only the release hook
// the main window's destructor calls.
class TableItem
{
public:
    TableItem() = delete;

    static void releaseStyleWidget() {}
};

#endif
