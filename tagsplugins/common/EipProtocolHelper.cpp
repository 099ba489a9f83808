/*
 * Packs variables into tag reads, tag writes and the two-step monitored read, hands them to the
 * scanner, and later unpacks the replies into the variables. Request and parse are separate calls,
 * tied by the connection instance and the order of the variable list, so both must get the same
 * list. The monitored read first sends the names and gets back a monitor id and one address per
 * name; the memory read needs both to fetch the values. The size calculation for it repeats the
 * byte layouts built here, so the two must change together.
 */
#include "EipProtocolHelper.h"

#include "EipLog.h"
#include "EipStack.h"

#include <QDebug>
#include <QtEndian>

namespace {

constexpr quint8 kReadTag = 0x4C;
constexpr quint8 kWriteTag = 0x4D;
constexpr quint8 kTagMonitor = 0x56;
constexpr int kTagMonitorClass = 0x6D;
constexpr quint8 kMemRead = 0x55;
constexpr int kMemReadClass = 0xB8;
// With a 12-byte head and 24 bytes per entry, 82 monitor entries (1980 bytes) fit; 83 would need
// 2004, so parseMonitorBody refuses the cut body.
constexpr int kMaxReplyBody = 1994;
constexpr int kMonitorItem = 24;
// The general status the scanner gives a request whose reply was malformed.
constexpr int kMalformedReply = 0xFF;

// Picks the types whose read reply begins with a 16-bit byte count, which parseOneReadResponse
// strips before storing the text.
bool isStringType(int type)
{
    return type == 0xD0 || type == 0xD5 || type == 0xD9;
}

// Goes through a byte buffer so that the wire order is little-endian whatever the host's order;
// put32 and put64 work alike.
void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

void put64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian<quint64>(v, b);
    out.append(b, 8);
}

// A BOOL counts as one bit whatever its data size; a 4-byte value gives 32. The memory read
// request and its size estimate both use this, so they stay in step.
int valueBits(const CVariable &var)
{
    return var.getDataType() == CIP_BOOL ? 1 : var.getDataSize() * 8;
}

} // namespace

bool EipProtocolHelper::checkRequestVarLen(int type, int length, int size)
{
    // The declared size includes the two-byte length word, which the data lacks: 10 characters
    // need a size of 12.
    if (type == CIP_STRING)
        return length + 2 == size;
    // A BOOL need not match exactly, because packRequest cuts or zero-fills it to the declared
    // size: one data byte with a size of 2 passes.
    if (type == CIP_BOOL)
        return length == 1 || size == 2 || size == length;
    return size == length;
}

// Resets the request first, so a reused object keeps nothing old and the appends below start from
// an empty value. A read returns before the data check and carries no value. After false the
// request is incomplete and must not be sent.
bool EipProtocolHelper::packRequest(int type, const CVariable &var, EtIPDataTableRequest *request)
{
    *request = EtIPDataTableRequest();
    request->service = type == 1 ? kWriteTag : kReadTag;
    const QByteArray &path = var.getTagPath();
    if (EtIPConvertCIPDataTableRequestPath(path.constData(), path.size(), &request->path) != EtIPOk)
        return false;
    request->fixed1 = 0;
    request->fixed2 = 2;
    request->cipType = quint8(var.getDataType());
    request->fixed3 = 0;
    request->elementCount = var.getDataType() == CIP_STRING ? 1 : var.getElementNum();
    request->valueSize = var.getDataSize();
    request->fixed4 = -1;
    request->fixed5 = 0;
    if (type != 1)
        return true;
    const QByteArray &data = var.getData();
    if (!checkRequestVarLen(var.getDataType(), data.size(), var.getDataSize())) {
        const QString text = QStringLiteral("write var error. the size error, type:%1, data buff size:%2, request dataSize:%3")
                                 .arg(var.getDataType())
                                 .arg(data.size())
                                 .arg(var.getDataSize());
        EipLog::error(text);
        qDebug().noquote() << text;
        return false;
    }
    if (var.getDataType() == CIP_STRING) {
        // valueSize already counts this word: 10 characters give the word 10 and then 10 bytes, 12
        // in all.
        put16(request->value, quint16(data.size()));
        request->value.append(data);
    } else {
        // The value as wide as the request says (a single BOOL travels as two bytes).
        request->value = data.left(var.getDataSize());
        // The single byte 01 with a size of 2 goes out as 01 00; data that already fills the size
        // gets nothing added.
        request->value.append(QByteArray(var.getDataSize() - request->value.size(), '\0'));
    }
    return true;
}

// A variable that cannot be packed yields a scanner error code, so callers compare with EtIPOk
// alone for both kinds of failure.
int EipProtocolHelper::readRequest(int instance, const CVariable &var)
{
    EtIPDataTableRequest request;
    if (!packRequest(0, var, &request))
        return EtIPErrorBadRequest;
    return EtIPSetClass3CIPDataTableRequest(instance, &request);
}

int EipProtocolHelper::writeRequest(int instance, const CVariable &var)
{
    EtIPDataTableRequest request;
    if (!packRequest(1, var, &request))
        return EtIPErrorBadRequest;
    return EtIPSetClass3CIPDataTableRequest(instance, &request);
}

// Carries on after a failed read, so the group may hold fewer reads than the list has variables,
// and the pairing by position in parseMultiReadResponse no longer holds. A false result does not
// mean that nothing was queued.
bool EipProtocolHelper::multiReadRequest(int instance, const QList<CVariable> &list)
{
    int result = EtIPStartClass3RequestGroup(instance);
    if (result != EtIPOk) {
        const QString text = QStringLiteral("multiReadRequest error:%1.").arg(result);
        EipLog::plain(text);
        qDebug().noquote() << text;
        return false;
    }
    bool ok = true;
    for (const CVariable &var : list) {
        result = readRequest(instance, var);
        if (result != EtIPOk) {
            const QString text = QStringLiteral("multi read error, code:%1. var:%2, type:%3")
                                     .arg(result)
                                     .arg(QString::fromUtf8(var.getTagPath()))
                                     .arg(var.getDataType());
            EipLog::error(text);
            qDebug().noquote() << text;
            ok = false;
        }
    }
    // The stop call stands first in the condition: with ok on the left, one failed read would skip
    // it and leave the group open.
    return EtIPStopRequestGroup(instance) == EtIPOk && ok;
}

// The refresh flag is set on failure too, so it says that an answer came, not that the value is
// good. Success needs both status values at zero, and only then is an earlier error cleared.
bool EipProtocolHelper::parseResponseStatus(quint8 status, quint16 extStatus, const QByteArray &text, CVariable &var)
{
    var.setRefreshStatus(true);
    if (status == 0 && extStatus == 0) {
        var.clearErrorCode();
        return true;
    }
    var.setErrorCode(status);
    var.setErrorInfo(text.constData());
    EipLog::error(QStringLiteral("response status error:%1, %2. var.name:%3")
                      .arg(status)
                      .arg(QString::fromUtf8(text), QString::fromUtf8(var.getTagPath())));
    return false;
}

bool EipProtocolHelper::parseResponseStatus(const EtIPDataTableResponse &reply, CVariable &var)
{
    return parseResponseStatus(reply.generalStatus, reply.extendedStatus, reply.errorText, var);
}

// Checks the status, then that there are bytes, then their number. setData is reached only when
// the size fits, so a reply failing these checks leaves the old data in place.
bool EipProtocolHelper::parseOneReadResponse(const EtIPDataTableResponse &reply, CVariable &var)
{
    if (!parseResponseStatus(reply, var))
        return false;
    const QByteArray &value = reply.value;
    if (value.isEmpty()) {
        EipLog::error(QStringLiteral("response data error: dataSize:%1").arg(value.size()));
        return false;
    }
    const bool text = isStringType(var.getDataType());
    if (text && value.size() < 2) {
        EipLog::error(QStringLiteral("response data error: dataSize:%1").arg(value.size()));
        return false;
    }
    // For text the expected size comes from the reply, not from the variable: 05 00 announces 5
    // bytes, so the whole value must be 7 long. A bare 00 00 passes as text of length zero.
    const int expected = text ? qFromLittleEndian<quint16>(value.constData()) : var.getDataSize();
    if (text && value.size() == expected + 2)
        return var.setData(value.constData() + 2, expected, false) == 0;
    // Two extra leading bytes are accepted and skipped: for a 4-byte variable, a 4-byte reply is
    // read from offset 0 and a 6-byte reply from offset 2.
    if (!text && (value.size() == expected || value.size() == expected + 2))
        return var.setData(value.constData() + (value.size() - expected), expected, false) == 0;
    EipLog::plain(QStringLiteral("read response data size error: var:%1, type:%2, var.dataSize:%3, response dataSize:%4")
                      .arg(QString::fromUtf8(var.getTagPath()))
                      .arg(var.getDataType())
                      .arg(var.getDataSize())
                      .arg(value.size()));
    return false;
}

// If no reply can be fetched, the variable keeps its old error and refresh flag, so only the false
// result tells the caller.
bool EipProtocolHelper::parseReadResponse(int instance, CVariable &var)
{
    EtIPDataTableResponse reply;
    if (EtIPGetClass3CIPDataTableResponse(instance, &reply) != EtIPOk)
        return false;
    return parseOneReadResponse(reply, var);
}

bool EipProtocolHelper::parseWriteResponse(int instance, CVariable &var)
{
    EtIPDataTableResponse reply;
    if (EtIPGetClass3CIPDataTableResponse(instance, &reply) != EtIPOk)
        return false;
    return parseResponseStatus(reply, var);
}

// Pairs replies with variables by position; if the counts differ, no variable is changed.
bool EipProtocolHelper::parseMultiReadResponse(int instance, QList<CVariable> &list)
{
    if (list.isEmpty()) {
        EipLog::plain(QStringLiteral("parseMultiReadResponse error, return list is empty."));
        return false;
    }
    QVector<EtIPDataTableResponse> replies;
    const int result = EtIPGetClass3CIPDataTableMultiServiceResponse(instance, &replies);
    if (result != EtIPOk || replies.size() != list.size()) {
        const QString text = QStringLiteral("parseMultiReadResponse error: ret:%1, varNum:%2, num:%3")
                                 .arg(result)
                                 .arg(list.size())
                                 .arg(replies.size());
        EipLog::plain(text);
        qDebug().noquote() << text;
        return false;
    }
    bool all = true;
    // The parse call stands left of && so that it still runs after an earlier failure: one bad tag
    // does not keep the others from being stored.
    for (int i = 0; i < list.size(); ++i)
        all = parseOneReadResponse(replies.at(i), list[i]) && all;
    return all;
}

// The figures are those of a read; they do not hold for a write, whose value travels in the
// request.
bool EipProtocolHelper::calcCommonMulitPackageLen(const CVariable &var, int *requestLength, int *replyLength)
{
    const QByteArray &path = var.getTagPath();
    return EtIPCalcCIPDataTableFragmentLen(kReadTag, path.constData(), path.size(), 0, var.getDataSize(),
                                           requestLength, replyLength)
            == EtIPOk;
}

bool EipProtocolHelper::calcPrivateMulitPackageLen(const CVariable &var, StructPackLenInfo &info)
{
    const int p = var.getTagPath().size();
    const int bits = valueBits(var);
    const int bytes = (bits + 7) / 8;
    info.monitorRequest = quint16(p + 12 + (p & 1));
    info.monitorReply = kMonitorItem;
    info.memReadRequest = 18;
    // The item's length word and its bytes, padded to an even count (a BOOL's one byte too).
    info.memReadReply = quint16(2 + bytes + (bytes & 1));
    return true;
}

QList<QByteArray> EipProtocolHelper::getVariableNames(const QList<CVariable> &list)
{
    QList<QByteArray> names;
    for (const CVariable &var : list)
        names.append(var.getTagPath());
    return names;
}

QByteArray EipProtocolHelper::monitorRequestBody(const QList<CVariable> &list)
{
    const QList<QByteArray> names = getVariableNames(list);
    QByteArray body = QByteArray::fromHex("0000ff3f00000000");
    put16(body, quint16(names.size()));
    for (const QByteArray &path : names) {
        const QByteArray name = "VAR://" + path;
        const int pad = name.size() & 1;
        // Counts everything after this word, pad included, while the name length below leaves the
        // pad out: an 11-byte name gives 11 + 1 + 4 = 16 here and 11 there.
        put16(body, quint16(name.size() + pad + 4));
        body.append(char(0x92));
        body.append(char(0x00));
        put16(body, quint16(name.size()));
        body.append(name);
        if (pad)
            body.append(char(0));
    }
    return body;
}

bool EipProtocolHelper::multiTagMonitorRequest(int instance, const QList<CVariable> &list)
{
    if (list.isEmpty())
        return false;
    EtIPObjectRequest request;
    request.service = kTagMonitor;
    request.classId = kTagMonitorClass;
    request.body = monitorRequestBody(list);
    const int result = EtIPSetClass3Request(instance, &request);
    if (result != EtIPOk) {
        const QString text = QStringLiteral("multiTagMonitorRequest error. ret:%1").arg(result);
        EipLog::error(text);
        qDebug().noquote() << text;
    }
    return result == EtIPOk;
}

// The count must equal the list size and the entries must be complete: two names need at least 12
// + 48 = 60 bytes. Old addresses are dropped first, so a false result leaves none, though the
// monitor id may already be overwritten.
bool EipProtocolHelper::parseMonitorBody(const QByteArray &body, const QList<CVariable> &list,
                                         StructTagVarMonitorResponseInfo &info)
{
    info.addresses.clear();
    if (body.size() < 12)
        return false;
    const char *p = body.constData();
    info.monitorId = qFromLittleEndian<quint64>(p);
    const int count = qFromLittleEndian<quint16>(p + 10);
    if (count != list.size())
        return false;
    if (body.size() < 12 + kMonitorItem * count)
        return false;
    for (int i = 0; i < count; ++i) {
        const char *item = p + 12 + kMonitorItem * i;
        StructVarAddrInfo entry;
        entry.address = qFromLittleEndian<quint64>(item);
        entry.value1 = qFromLittleEndian<quint32>(item + 8);
        entry.value2 = qFromLittleEndian<quint32>(item + 12);
        entry.value3 = qFromLittleEndian<quint32>(item + 20);
        // Entry i belongs to the i-th name sent. The map holds one entry per path, so a path
        // listed twice leaves fewer addresses than variables, and multiTagMemReadRequest refuses
        // the list.
        info.addresses.insert(list.at(i).getTagPath(), entry);
    }
    return true;
}

// Status, error text and body are copied before the status is judged, so the caller can still read
// them after a refusal.
bool EipProtocolHelper::parseMultiTagMonitorResponse(int instance, const QList<CVariable> &list,
                                                     StructTagVarMonitorResponseInfo &info)
{
    EtIPObjectResponse reply;
    if (EtIPGetClass3Response(instance, &reply) != EtIPOk)
        return false;
    info.generalStatus = reply.generalStatus;
    info.extendedStatus = reply.extendedStatus;
    info.errorText = reply.errorText;
    info.data = reply.body.left(kMaxReplyBody);
    if (reply.generalStatus != 0)
        return false;
    return parseMonitorBody(info.data, list, info);
}

// Expects the id and addresses from the monitor reply for the same list. Entries go out in list
// order, not in the map's sorted order, because storeMemItems matches the answer by index. One
// missing path stops the whole request before it is sent.
bool EipProtocolHelper::multiTagMemReadRequest(int instance, const QList<CVariable> &list, quint64 monitorId,
                                               const QMap<QByteArray, StructVarAddrInfo> &addresses)
{
    if (list.size() != addresses.size()) {
        const QString text = QStringLiteral("multiTagMemReadRequest error:%1, %2").arg(list.size()).arg(addresses.size());
        EipLog::error(text);
        qDebug().noquote() << text;
        return false;
    }
    QByteArray body;
    put64(body, monitorId);
    put16(body, quint16(list.size()));
    put16(body, quint16(list.size()));
    for (const CVariable &var : list) {
        const auto it = addresses.constFind(var.getTagPath());
        if (it == addresses.constEnd()) {
            EipLog::plain(QStringLiteral("multiTagMemReadRequest error, var:%1, %2")
                              .arg(QString::fromUtf8(var.getTagPath()))
                              .arg(addresses.size()));
            return false;
        }
        put64(body, it->address);
        body.append(6, '\0');
        put32(body, quint32(valueBits(var)));
    }
    EtIPObjectRequest request;
    request.service = kMemRead;
    request.classId = kMemReadClass;
    request.body = body;
    return EtIPSetClass3Request(instance, &request) == EtIPOk;
}

// After the count and a skipped word comes a table of lengths, then the data. Items of 1 and 4
// bytes start at 4 + 2 * 2 = 8 and, after a pad, at 10, ending at 14. Items read before a failure
// stay in info. The body may be info.data itself, so that field must not be written here.
bool EipProtocolHelper::parseMemReadBody(const QByteArray &body, StructTagVarMemOperateResponseInfo &info)
{
    info.items.clear();
    if (body.size() < 4)
        return false;
    const char *p = body.constData();
    info.itemCount = qFromLittleEndian<quint16>(p);
    const int count = info.itemCount;
    int pos = 4 + 2 * count;
    if (body.size() < pos)
        return false;
    for (int i = 0; i < count; ++i) {
        const int length = qFromLittleEndian<quint16>(p + 4 + 2 * i);
        if (length > MaxMemItem || body.size() - pos < length)
            return false;
        StructMemItem item;
        item.length = quint16(length);
        item.data = body.mid(pos, length);
        info.items.append(item);
        // An odd item is followed by a pad byte; the last one may lack it, as nothing is read
        // after it.
        pos += length + (length & 1);
    }
    return true;
}

// One reply status covers the whole list, so each variable gets the same result. Testing the
// status again at the end decides the outcome for an empty list.
bool EipProtocolHelper::parseMultiTagMemReadResponseStatus(const StructTagVarMemOperateResponseInfo &info,
                                                           QList<CVariable> &list)
{
    bool ok = true;
    for (CVariable &var : list)
        ok = parseResponseStatus(info.generalStatus, info.extendedStatus, info.errorText, var) && ok;
    return ok && info.generalStatus == 0 && info.extendedStatus == 0;
}

void EipProtocolHelper::storeMemItems(const StructTagVarMemOperateResponseInfo &info, QList<CVariable> &list)
{
    for (int i = 0; i < list.size() && i < info.items.size(); ++i) {
        CVariable &var = list[i];
        const StructMemItem &item = info.items.at(i);
        if (var.getDataType() == CIP_BOOL) {
            // A nonzero first byte of whatever value becomes 1, and an item without bytes counts
            // as 0.
            const char bit = (!item.data.isEmpty() && item.data.at(0) != 0) ? 1 : 0;
            var.setData(&bit, 1, false);
            continue;
        }
        if (item.length != var.getDataSize())
            qDebug() << "parseMultiTagMemReadResponse, checkDataLen error";
        var.setData(item.data.constData(), item.data.size(), false);
    }
}

// Settles the status, the layout and the counts before storing, so a reply with one item too few
// changes no values.
bool EipProtocolHelper::parseMultiTagMemReadResponse(int instance, QList<CVariable> &list)
{
    EtIPObjectResponse reply;
    if (EtIPGetClass3Response(instance, &reply) != EtIPOk)
        return false;
    StructTagVarMemOperateResponseInfo info;
    info.generalStatus = reply.generalStatus;
    info.extendedStatus = reply.extendedStatus;
    info.errorText = reply.errorText;
    info.data = reply.body.left(kMaxReplyBody);
    if (!parseMultiTagMemReadResponseStatus(info, list))
        return false;
    const bool parsed = parseMemReadBody(info.data, info);
    if (!parsed || info.itemCount != list.size() || info.items.size() != list.size()) {
        const QString text = QStringLiteral("parseMultiTagMemReadResponse, retValue:%1,tagVarCnt:%2,varList.size():%3,"
                                            "memOpResponse.data size():%4 ")
                                 .arg(parsed ? 0 : -1)
                                 .arg(info.itemCount)
                                 .arg(list.size())
                                 .arg(info.data.size());
        EipLog::plain(text);
        qDebug().noquote() << text;
        // A reply that does not fit the list stores nothing: each variable says so.
        for (CVariable &var : list) {
            // The status step has already cleared the errors and set the refresh flags; without
            // this code the variables would look freshly read.
            var.setErrorCode(kMalformedReply);
            var.setErrorInfo("memory read reply does not fit");
        }
        return false;
    }
    storeMemItems(info, list);
    return true;
}
