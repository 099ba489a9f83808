#ifndef EXPORTJOB_H
#define EXPORTJOB_H

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

// What every CSV writer of one export needs besides its rows: the codec, the
// destination folder, the project database (read-only, for the groups of a
// data log), a stop request and, for the supervisor's alarm export, a step
// per written alarm row. Plain values; the export thread fills one per run.
struct ExportJob
{
    QString path;                              // destination folder, no trailing "/"
    QString codec = QStringLiteral("UTF-8");
    QSqlDatabase projectDb;                    // `grouprecord`; invalid: no group blocks
    const std::atomic<bool> *stop = nullptr;   // set: the writers end with false
    std::function<void()> alarmRowStep;        // before each written alarm row

    // Rows between two looks at `stop`.
    static constexpr int kStopCheckRows = 1000;
    // Rows per forward-only query of a ring range.
    static constexpr int kChunkRows = 5000000;

    bool stopRequested() const { return stop && stop->load(std::memory_order_relaxed); }
};

#endif
