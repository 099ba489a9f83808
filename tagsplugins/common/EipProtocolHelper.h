#ifndef EIPPROTOCOLHELPER_H
#define EIPPROTOCOLHELPER_H

#include "CVariable.h"
#include "EipRecords.h"
#include "EipStackTypes.h"

#include <QList>

// Turns variables into the scanner's tag and object requests and the scanner's replies
// back into variables. Stateless; the calls that talk to the scanner take the connection
// instance number. Replies are checked against the sizes the variables expect: a reply
// that does not fit sets an error and leaves the variable's data as it was.
class EipProtocolHelper
{
public:
    // The monitor reply's item count was not the number of names asked.
    static constexpr int MonitorCountError = 301;
    // Memory-read items hold at most this many bytes; larger ones are refused.
    static constexpr int MaxMemItem = 256;

    // type 0 read (Read Tag), 1 write (Write Tag).
    static bool packRequest(int type, const CVariable &var, EtIPDataTableRequest *request);
    static bool checkRequestVarLen(int type, int length, int size);
    static int readRequest(int instance, const CVariable &var);
    static int writeRequest(int instance, const CVariable &var);
    // The reads as one request group; true when every read was queued.
    static bool multiReadRequest(int instance, const QList<CVariable> &list);

    static bool parseResponseStatus(quint8 status, quint16 extStatus, const QByteArray &text, CVariable &var);
    static bool parseResponseStatus(const EtIPDataTableResponse &reply, CVariable &var);
    static bool parseOneReadResponse(const EtIPDataTableResponse &reply, CVariable &var);
    static bool parseReadResponse(int instance, CVariable &var);
    static bool parseWriteResponse(int instance, CVariable &var);
    static bool parseMultiReadResponse(int instance, QList<CVariable> &list);

    static bool calcCommonMulitPackageLen(const CVariable &var, int *requestLength, int *replyLength);
    static bool calcPrivateMulitPackageLen(const CVariable &var, StructPackLenInfo &info);
    static QList<QByteArray> getVariableNames(const QList<CVariable> &list);

    // The two-step read: tag monitor (service 0x56, class 0x6D), then tag memory read
    // (service 0x55, class 0xB8).
    static bool multiTagMonitorRequest(int instance, const QList<CVariable> &list);
    static bool parseMultiTagMonitorResponse(int instance, const QList<CVariable> &list,
                                             StructTagVarMonitorResponseInfo &info);
    static bool multiTagMemReadRequest(int instance, const QList<CVariable> &list, quint64 monitorId,
                                       const QMap<QByteArray, StructVarAddrInfo> &addresses);
    static bool parseMultiTagMemReadResponse(int instance, QList<CVariable> &list);
    static bool parseMultiTagMemReadResponseStatus(const StructTagVarMemOperateResponseInfo &info,
                                                   QList<CVariable> &list);
    // The bodies, apart from the scanner, for the tests and the fuzz target.
    static QByteArray monitorRequestBody(const QList<CVariable> &list);
    static bool parseMonitorBody(const QByteArray &body, const QList<CVariable> &list,
                                 StructTagVarMonitorResponseInfo &info);
    static bool parseMemReadBody(const QByteArray &body, StructTagVarMemOperateResponseInfo &info);
    static void storeMemItems(const StructTagVarMemOperateResponseInfo &info, QList<CVariable> &list);
};

#endif // EIPPROTOCOLHELPER_H
