/*
 * Groups read variables into lists whose two request and reply pairs fit the size limit, then
 * reads a list in two steps. requestMultiPackage sends only the monitor request; monitorReply
 * takes its answer and sends the memory read. List state is shared under m_readLock.
 */
#include "OmronTagMonitorEip.h"

#include "EipLog.h"
#include "EipProtocolHelper.h"

#include <QDebug>

OmronTagMonitorEip::OmronTagMonitorEip() = default;

OmronTagMonitorEip::~OmronTagMonitorEip()
{
    // Closed here, while the replies still reach this class's handling.
    close();
}

// Returns 2 when the variable joined the current list and 1 when it started a new one. A variable
// that starts a list is not measured against ListLimit.
int OmronTagMonitorEip::splitReadVarPack(const CVariable &var, bool newList, int cycleTime, int *key)
{
    StructPackLenInfo m;
    EipProtocolHelper::calcPrivateMulitPackageLen(var, m);
    const int add[4] = {m.monitorRequest, m.monitorReply, m.memReadRequest, m.memReadReply};
    QMutexLocker lock(&m_readLock);
    ethernetip::ReadVarList &current = currentListLocked();
    int result = 1;
    if (!newList && !current.vars.isEmpty() && current.cycleTime == cycleTime) {
        const auto &t = current.privateTotals;
        // The totals hold only the per-variable parts, so each message's fixed bytes are added
        // here. With 400 in t[3] and 100 in add[3], the memory reply counts as 508.
        const int x = qMax(t[3] + add[3] + 8, t[2] + add[2] + 18);
        const int y = qMax(t[1] + add[1] + 16, t[0] + add[0] + 16);
        if (qMax(x, y) <= ListLimit) {
            current.vars.append(var);
            result = 2;
        }
    }
    if (result == 1) {
        qDebug() << "addReadVar createVarList, nCycleTime:" << cycleTime;
        insertVarListLocked(var, cycleTime);
    }
    // Fetched again because insertVarListLocked may have made another list current.
    ethernetip::ReadVarList &now = currentListLocked();
    for (int i = 0; i < 4; ++i)
        now.privateTotals[size_t(i)] = quint16(now.privateTotals[size_t(i)] + add[i]);
    if (key)
        *key = *getVariableKey();
    return result;
}

int OmronTagMonitorEip::requestMultiPackage(const QList<CVariable> &list)
{
    if (list.isEmpty())
        return 0;
    if (!EipProtocolHelper::multiTagMonitorRequest(instanceNumber(), list)) {
        EipLog::error(QStringLiteral("multiReadRequest error."));
        qWarning() << "multiReadRequest error.";
        return 0;
    }
    return 1;
}

void OmronTagMonitorEip::monitorReply()
{
    QMutexLocker lock(&m_readLock);
    ethernetip::ReadVarList *list = listInFlightLocked();
    if (!list)
        return;
    StructTagVarMonitorResponseInfo info;
    if (EipProtocolHelper::parseMultiTagMonitorResponse(instanceNumber(), list->vars, info)) {
        // The values follow in the memory read's reply; the waiting thread waits on.
        EipProtocolHelper::multiTagMemReadRequest(instanceNumber(), list->vars, info.monitorId, info.addresses);
        return;
    }
    // A reply can fail to parse although its status is 0; MonitorCountError then stands in, so the
    // variables never carry 0 as their error code.
    EipLog::plain(QStringLiteral("parseMultiTagMonitorResponse error."));
    // A failed monitor leaves no value fresh: each variable carries the failure.
    const int code = info.generalStatus != 0 ? info.generalStatus : EipProtocolHelper::MonitorCountError;
    for (CVariable &var : list->vars) {
        var.setRefreshStatus(true);
        var.setErrorCode(code);
        var.setErrorInfo(info.errorText.constData());
    }
    lock.unlock();
    releaseResponse();
}
