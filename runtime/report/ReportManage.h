#ifndef REPORTMANAGE_H
#define REPORTMANAGE_H

class QObject;

// Stand-in for the report manager until reports are built: no update thread.
class ReportManage
{
public:
    ReportManage() = delete;

    static void createUpdateThread(QObject *) {}
    static void deleteUpdateThread() {}
    // Queues the report cells due after `intervalMs` more milliseconds (none yet).
    static void updateAllReports(int) {}
};

#endif
