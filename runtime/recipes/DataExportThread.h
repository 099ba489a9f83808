#ifndef DATAEXPORTTHREAD_H
#define DATAEXPORTTHREAD_H

// Stand-in for the data-export thread until exports are built: only the
// release hook the main window's destructor calls.
class DataExportThread
{
public:
    DataExportThread() = delete;

    static void releaseInstance() {}
};

#endif
