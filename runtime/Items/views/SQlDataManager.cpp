/*
 * Turns calls for a count or a page into numbered requests to the database link and puts the
 * answers into the table's model. count sets the range that loadPage and recount reuse, so it has
 * to come first. Each request replaces the pending one, and takeAnswer drops any answer whose
 * number is not the pending one.
 */
#include "SQlDataManager.h"

#include "RemoteDBManager.h"
#include "RemoteDBPageModel.h"

#include <QAtomicInteger>
#include <QTableView>

namespace sqldatamanager {

// The first number given is 1, which leaves 0 to mean that nothing is awaited.
quint64 nextRequestId()
{
    static QAtomicInteger<quint64> last;
    return ++last;
}

} // namespace sqldatamanager

using namespace sqldatamanager;

SQlDataManager::SQlDataManager(RemoteDBManager *link, QTableView *table, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_table(table)
    , m_model(new RemoteDBPageModel(this))
{
    m_table->setModel(m_model);
    if (!m_link)
        return;
    connect(m_link, &RemoteDBManager::connectStateChange, this, &SQlDataManager::slot_connectStateChange);
    connect(m_link, &RemoteDBManager::pageAnswered, this, &SQlDataManager::takeAnswer);
    // The link evaluates its settings and its connect order (in its thread).
    QMetaObject::invokeMethod(m_link, "slot_controlTagValueChanged");
}

void SQlDataManager::setRowsPerPage(int rows)
{
    // At least 1, because lastPage divides by it.
    m_rowsPerPage = qBound(1, rows, RemoteDBManager::kMaxRowsPerPage);
}

int SQlDataManager::lastPage() const
{
    // Pages count from 0: 250 rows at 100 a page give 2, and so do 300. No rows give 0.
    return m_rowCount > 0 ? (m_rowCount - 1) / m_rowsPerPage : 0;
}

void SQlDataManager::slot_connectStateChange(bool isConnect)
{
    if (!isConnect) {
        m_model->clear();
        m_rowCount = 0;
    }
    emit linkChanged(isConnect);
}

bool SQlDataManager::recount()
{
    if (m_range.table.isEmpty() || !m_link)
        return false;
    RemoteDBPageRequest request = m_range;
    request.withCount = true;
    ask(request);
    return true;
}

void SQlDataManager::count(const QString &table, const QDateTime &start, const QDateTime &end)
{
    m_model->clear();
    m_rowCount = 0;
    m_range = RemoteDBPageRequest();
    m_range.table = table;
    m_range.start = start;
    m_range.end = end;
    if (table.isEmpty() || !m_link) {
        // Forgets a request still under way, so its late answer cannot fill the emptied table.
        m_pending = 0;
        emit counted(0, false);
        return;
    }
    RemoteDBPageRequest request = m_range;
    request.withCount = true;
    ask(request);
}

void SQlDataManager::loadPage(int page)
{
    if (m_range.table.isEmpty() || !m_link)
        return;
    RemoteDBPageRequest request = m_range;
    request.page = page;
    request.withCount = false;
    ask(request);
}

void SQlDataManager::ask(const RemoteDBPageRequest &base)
{
    RemoteDBPageRequest request = base;
    request.id = nextRequestId();
    request.rowsPerPage = m_rowsPerPage;
    request.newestFirst = m_ascending;
    m_pending = request.id;
    m_pendingCount = request.withCount;
    // Queued, so the caller returns before the link starts on the request.
    QMetaObject::invokeMethod(m_link, "slot_pageRequest", Qt::QueuedConnection,
                              Q_ARG(RemoteDBPageRequest, request));
}

void SQlDataManager::takeAnswer(const RemoteDBPageAnswer &answer)
{
    if (answer.id != m_pending)
        return;
    m_pending = 0;
    if (!answer.ok)
        m_model->clear();
    else
        m_model->setPage(answer.columns, answer.rows);
    // A plain page answer leaves the row count as it was; a failed count sets it to 0.
    if (m_pendingCount) {
        m_rowCount = answer.ok ? qMax(0, answer.rowCount) : 0;
        emit counted(lastPage(), m_rowCount > 0);
    }
    m_table->resizeColumnsToContents();
    emit pageLoaded();
}
