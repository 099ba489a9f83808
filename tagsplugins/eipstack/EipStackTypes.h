#ifndef EIPSTACKTYPES_H
#define EIPSTACKTYPES_H

#include <QByteArray>
#include <QVector>

// The records the scanner's calls take and give. Typed: their fields carry the values
// the engine passes, nothing outside the scanner reads their layout.

// A class-3 connection to open (EtIPOpenConnection).
struct EtIPConnectionConfig
{
    int instance = 0;             // connection instance number, chosen by the caller
    QByteArray targetAddress;     // IPv4 text, optionally ":port"
    quint16 targetPort = 0xFFFF;  // 0xFFFF: the address's own port, else 44818
    int interfaceId = 1;
    int localInterface = -1;      // -1: any
    int remoteInterface = -1;
    quint16 otSize = 1994;        // largest message each way; a refusal naming a smaller size is taken
    quint16 toSize = 1994;
    int otRpiMs = 500;
    int toRpiMs = 500;
    quint16 otParams = 0x4000;    // connection type bits (point to point)
    quint16 toParams = 0x4000;
    quint8 transportClass = 3;
    quint8 trigger = 0x20;        // application object trigger
    quint8 timeoutMultiplier = 2; // the connection times out after RPI x 4 << multiplier
    quint16 openAttempts = 3;     // Forward Opens tried (large, plain, a named size)
    int openTimeoutMs = 2000;     // TCP connect, session and each Forward Open
    quint8 timeTick = 4;          // unconnected requests: 2^tick ms a tick
    quint8 timeoutTicks = 100;
};

// One unconnected request to a target (EtIPSendUnconnectedRequest), sent through
// Unconnected Send to the target's backplane slot 0.
struct EtIPUnconnectedRequest
{
    QByteArray targetAddress;
    quint8 service = 0;
    int classId = 0;
    int instance = 0;
    int attribute = -1;
    int member = -1;
    QByteArray data;
};

// A tag request (EtIPSetClass3CIPDataTableRequest): Read Tag or Write Tag by name.
struct EtIPDataTableRequest
{
    quint8 service = 0;           // 0x4C read, 0x4D write
    QByteArray path;              // encoded by EtIPConvertCIPDataTableRequestPath
    quint8 fixed1 = 0;            // passed as given: 0
    quint8 fixed2 = 2;            // passed as given: 2
    quint8 cipType = 0;
    quint8 fixed3 = 0;            // passed as given: 0
    int elementCount = 1;
    QByteArray value;             // bytes to write (for STRING: length word first)
    int valueSize = 0;            // bytes of one read's value (STRING: characters)
    int fixed4 = -1;
    quint16 fixed5 = 0;
};

// The reply to one tag request.
struct EtIPDataTableResponse
{
    quint8 generalStatus = 0;
    quint16 extendedStatus = 0;
    QByteArray errorText;
    quint16 cipType = 0;          // type word of a read reply
    QByteArray value;             // a read's value (STRING: length word first)
};

// A request to an object by class (EtIPSetClass3Request).
struct EtIPObjectRequest
{
    quint8 service = 0;
    int classId = 0;
    int instance = -1;            // -1: no instance segment
    int attribute = -1;
    int member = -1;
    QByteArray body;
};

// The reply to an object request.
struct EtIPObjectResponse
{
    quint8 generalStatus = 0;
    quint16 extendedStatus = 0;
    QByteArray errorText;
    QByteArray body;
};

// The last class-3 request completed on a connection (EtIPGetClass3Request).
struct EtIPClass3Request
{
    quint8 service = 0;           // 0x0A for a request group
    int classId = 0;
    int itemCount = 0;
};

// Why a connection failed (EtIPGetConnectionErrorInfo).
struct EtIPConnectionErrorInfo
{
    int event = 0;
    quint8 generalStatus = 0;
    quint16 extendedStatus = 0;
    QByteArray text;
};

// Events given to the callback with the connection instance.
enum EtIPEvent : int {
    EtIPEventConnected = 1,       // Forward Open answered: the connection is up
    EtIPEventLinkLost = 2,        // the TCP link failed or ended
    EtIPEventSessionRefused = 3,  // the target refused the session
    EtIPEventOpenRefused = 4,     // the target refused the Forward Open
    EtIPEventTimedOut = 5,        // connect, session or Forward Open not answered in time
    EtIPEventProtocolError = 6,   // a malformed frame from the target: the link was dropped
    EtIPEventReply = 104          // a class-3 request completed
};

// Results of the calls.
enum EtIPResult : int {
    EtIPOk = 0,
    EtIPErrorInvalidPath = 2,     // a target address that is no IPv4 address
    EtIPErrorNotConnected = 3,    // no open connection under the instance
    EtIPErrorBadRequest = 4,      // a record that cannot be encoded
    EtIPErrorNoGroup = 5,
    EtIPErrorOutOfMemory = 200,
    EtIPErrorInstanceInUse = 201,
    EtIPErrorConnectionLimit = 207
};

using EtIPEventCallback = void (*)(int event, int instance);

#endif // EIPSTACKTYPES_H
