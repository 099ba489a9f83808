#ifndef SQLDATAMANAGER_H
#define SQLDATAMANAGER_H

#include "RemoteDBPage.h"

#include <QObject>

class RemoteDBManager;
class RemoteDBPageModel;
class QTableView;

// The remote-database view's data: counting and paging are requests the
// link's thread answers with rows (RemoteDBManager::slot_pageRequest), so
// the view never shares the link's connection nor waits on the server. Only
// the answer to the latest request is shown; a view deleted meanwhile gets
// none.
class SQlDataManager : public QObject
{
    Q_OBJECT

public:
    SQlDataManager(RemoteDBManager *link, QTableView *table, QObject *parent);

    bool ascending() const { return m_ascending; }
    void setAscending(bool newestFirst) { m_ascending = newestFirst; }
    int rowsPerPage() const { return m_rowsPerPage; }
    void setRowsPerPage(int rows);
    int rowCount() const { return m_rowCount; }
    RemoteDBPageModel *model() const { return m_model; }
    // Whether an answer is awaited.
    bool isWaiting() const { return m_pending != 0; }

    // Asks for the rows of `table` from `start` to `end`: their count and
    // page 0; counted() and pageLoaded() tell the answer.
    void count(const QString &table, const QDateTime &start, const QDateTime &end);
    // Asks for page `page` of the range last counted.
    void loadPage(int page);
    // Counts the range last counted again (after the link came back);
    // false when none was asked for.
    bool recount();
    // The last page's index for the rows counted.
    int lastPage() const;

signals:
    void counted(int lastPage, bool hasRows);
    void pageLoaded();
    // The link's state, after the rows it took along went.
    void linkChanged(bool up);

public slots:
    void slot_connectStateChange(bool isConnect);

private slots:
    void takeAnswer(const RemoteDBPageAnswer &answer);

private:
    void ask(const RemoteDBPageRequest &request);

    RemoteDBManager *m_link;
    QTableView *m_table;
    RemoteDBPageModel *m_model;
    bool m_ascending = false;
    int m_rowsPerPage = 100;
    int m_rowCount = 0;
    RemoteDBPageRequest m_range;
    quint64 m_pending = 0;
    bool m_pendingCount = false;
};

#endif
