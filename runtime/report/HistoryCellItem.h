#ifndef HISTORYCELLITEM_H
#define HISTORYCELLITEM_H

#include "HistorySqlBuilder.h"
#include "ReportNode.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

class ReportManage;
class moveKeypad;

// A block of report cells filled from a group log: the newest page while
// live, every record of the range while the operator pages, the records a
// history query selects, or (statistics) one aggregate row. The SQL runs in
// the report update thread on a read-only connection of that thread; the
// rows are kept as texts behind the cell's mutex. The paging and pause slots
// run in the GUI thread and hand any reading to the update thread.
class HistoryCellItem : public QObject
{
    Q_OBJECT

public:
    HistoryCellItem(ReportManage *manager, QObject *parent = nullptr);
    ~HistoryCellItem() override;

    void setDefinition(const HistoryCellDefinition &definition);
    const HistoryCellDefinition &definition() const { return m_definition; }
    void setConditionNodes(const QList<ReportNode> &nodes);

    QString label() const;
    QString tableName() const;
    int pageSize() const;
    bool isStatistics() const { return m_definition.statistics == 1; }
    int reportId() const;
    bool hasQuery() const;
    bool isRunning() const;
    bool queryExecuted() const;
    bool isQueued() const;
    void setQueued(bool queued);
    int pageOffset() const;
    int resultRecords() const;
    int rowCount() const;

    void setQuery(const QString &condition, const QString &start, const QString &end, int samplingStep,
                  int conditionTagId, int statusTagId, bool pending);
    HistoryQueryParameters query() const;
    // GUI thread: the manager's 250 ms tick.
    bool isDue(int elapsedMs);
    // Update thread: due work, paging and pause requests. True when a text changed.
    bool refresh();
    bool runQuery(int mode);

    // GUI thread: the titles of the group's tags from the project.
    void getCellTagInfo();
    QString historySqlTemplate(QString *sql);
    QString header() const { return m_header; }
    void setSharedValues(const QHash<int, QStringList> &values, const QSet<int> &types);
    // The view's pause key: its picture follows the live state (pause while
    // live, play while held or showing a query); a click toggles live update.
    void setPauseButton(moveKeypad *button);
    moveKeypad *pauseButton() const;
    void invokeSetUpdateState(bool state);

    // Closes the read-only log connections the calling thread opened.
    static void closeConnections();

signals:
    void sendPageSignal(bool first, bool last);
    void sendQueryPauseSignal(bool paused);

public slots:
    void slot_pageUp(int records);
    void slot_pageUp() { slot_pageUp(1); }
    void slot_pageDown(int records);
    void slot_pageDown() { slot_pageDown(1); }
    void slot_pagePrevious() { slot_pageUp(pageSize()); }
    void slot_pageNext() { slot_pageDown(pageSize()); }
    void slot_updateStateChanged();
    void slot_pagePause();
    void slot_controlPause(bool state);
    void slot_startReportUpdate();
    Q_INVOKABLE void Invoke_setUpdateState(bool state);

private:
    struct Request
    {
        enum Kind { Page, Load } kind;
        int value;
    };
    enum { kNoLoad = -1 };

    void request(const Request &request);
    bool serveRequests();
    bool pageDown(int records);
    bool pageUp(int records);
    int updateState(bool state); // the load it needs, kNoLoad for none
    void resetQueryState();
    void showPauseIcon();
    void updatePauseButton();

    QSqlDatabase logConnection() const;
    void readRing(const QSqlDatabase &db, int *currentRow, int *ringRows) const;
    QVector<QStringList> readRows(const QSqlDatabase &db, const HistorySql &sql) const;
    QString modelText(int row, int column) const;
    int columnsPerRecord() const;
    int columnTag(int k) const;
    bool setSpecialText(const HistoryColumn &column, const QString &text);
    int filledRecordCount() const;
    int recordCount() const;
    bool setBlockText(int record, int k, const QString &text, int tagId);
    bool fill();
    bool fillPlain();
    bool fillRecords();
    bool fillStatistics();
    bool specialCells();
    bool clearBlock();
    void shareShownValues(const QHash<int, QStringList> &values, const QSet<int> &types);
    QString sharedText(int type, const QString &text) const;
    QString aggregate(int type, int kind, const QStringList &values) const;
    int queryDays() const;
    bool queryActive() const; // m_mutex held
    void writeRunningState(bool running) const;
    void writeStatus(int value) const;

    ReportManage *m_manager;
    HistoryCellDefinition m_definition;
    QList<ReportNode> m_nodes;
    QList<HistoryColumn> m_firstColumns;
    QList<HistoryColumn> m_lastColumns;
    QList<HistoryColumn> m_differenceColumns;
    QSet<int> m_ownTypes;
    QMap<int, QString> m_tagTitles;
    QString m_header;
    int m_elapsedMs = 0;
    QPointer<moveKeypad> m_pauseButton; // GUI thread only

    // Shared by the GUI and the update thread.
    mutable QRecursiveMutex m_mutex;
    QVector<QStringList> m_rows;
    QList<Request> m_requests;
    HistoryQueryParameters m_query;
    int m_statusTagId = -1;
    int m_pageOffset = 0;
    int m_pageEnd = 0;
    int m_pendingQueryRuns = 1;
    int m_resultRecords = 0;
    int m_ringRows = -1;
    bool m_running = true;
    bool m_userToggled = false;
    bool m_queryExecuted = false;
    bool m_queued = false;
    bool m_specialShown = false;
    QHash<int, QStringList> m_sharedValues;
    QSet<int> m_sharedTypes;
};

#endif
