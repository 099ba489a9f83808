/*
 * Forwards the free-function calls of the scanner library to the single EipScanner returned by
 * instance(), and keeps no state of its own. Calls that take a request or configuration by pointer
 * turn null into EtIPErrorBadRequest before they dereference it; the rest pass their arguments on.
 * Path conversion and the size calculation work on their arguments alone and need no started
 * scanner. A caller sizes its variables with the calculation, then fills a request group between
 * the start and stop calls.
 */
#include "EipStack.h"

#include "CipPath.h"
#include "EipScanner.h"

void EtIPRegisterEventCallBack(EtIPEventCallback callback)
{
    EipScanner::instance().setCallback(callback);
}

int EtIPScannerStart()
{
    return EipScanner::instance().start();
}

void EtIPScannerStop()
{
    EipScanner::instance().stop();
}

bool EtIPTerminated()
{
    return EipScanner::instance().isTerminated();
}

void EtIPSetReallyTerminated()
{
    EipScanner::instance().markReallyTerminated();
}

bool EtIPReallyTerminated()
{
    return EipScanner::instance().isReallyTerminated();
}

void clientMainTask()
{
    EipScanner::instance().runOnce();
}

int EtIPClaimAllHostIPAddress()
{
    // Nothing is claimed and no scanner state changes, so the call succeeds at any point in the
    // start order.
    return EtIPOk;
}

int EtIPOpenConnection(const EtIPConnectionConfig *config)
{
    return config ? EipScanner::instance().openConnection(*config) : EtIPErrorBadRequest;
}

int EtIPCloseConnection(int instance)
{
    return EipScanner::instance().closeConnection(instance);
}

int EtIPSendUnconnectedRequest(const EtIPUnconnectedRequest *request)
{
    return request ? EipScanner::instance().sendUnconnected(*request) : EtIPErrorBadRequest;
}

int EtIPGetConnectionErrorInfo(int instance, EtIPConnectionErrorInfo *info)
{
    return EipScanner::instance().errorInfo(instance, info);
}

int EtIPGetConnectionSizes(int instance, int *requestSize, int *replySize)
{
    return EipScanner::instance().grantedSizes(instance, requestSize, replySize);
}

int EtIPConvertCIPDataTableRequestPath(const char *text, int length, QByteArray *path)
{
    // An empty text is refused here, so the encoder is given at least one character.
    if (!text || length <= 0 || !path)
        return EtIPErrorBadRequest;
    return CipPath::symbolic(QByteArray(text, length), path) ? EtIPOk : EtIPErrorBadRequest;
}

// Counts the bytes of one variable without the offset word it also takes in a group. With a path
// of 8 encoded bytes and a 4-byte value at offset 0, a write needs 2+8+4+0+4 = 18 bytes and is
// answered in 4; a read needs 2+8+2 = 12 and is answered in 4+2+4 = 10.
int EtIPCalcCIPDataTableFragmentLen(quint8 service, const char *path, int length, int offset, int size,
                                    int *requestLength, int *replyLength)
{
    QByteArray encoded;
    // The output pointers are tested first, so on failure neither length has been written.
    if (!requestLength || !replyLength || size < 0 || offset < 0
        || EtIPConvertCIPDataTableRequestPath(path, length, &encoded) != EtIPOk)
        return EtIPErrorBadRequest;
    // Service, path size, the path, then a read's element count (and a fragment's
    // offset), or a write's type, element count and value.
    const int fragment = offset > 0 ? 4 : 0;
    // Every service other than 0x4D is counted as a read, where the value weighs on the reply
    // instead of the request.
    if (service == 0x4D) {
        *requestLength = 2 + encoded.size() + 4 + fragment + size;
        *replyLength = 4;
    } else {
        *requestLength = 2 + encoded.size() + 2 + fragment;
        *replyLength = 4 + 2 + size;
    }
    return EtIPOk;
}

int EtIPSetClass3CIPDataTableRequest(int instance, const EtIPDataTableRequest *request)
{
    return request ? EipScanner::instance().setDataTableRequest(instance, *request) : EtIPErrorBadRequest;
}

int EtIPStartClass3RequestGroup(int instance)
{
    return EipScanner::instance().startGroup(instance);
}

int EtIPStopRequestGroup(int instance)
{
    return EipScanner::instance().stopGroup(instance);
}

int EtIPSetClass3Request(int instance, const EtIPObjectRequest *request)
{
    return request ? EipScanner::instance().setObjectRequest(instance, *request) : EtIPErrorBadRequest;
}

int EtIPGetClass3Request(int instance, EtIPClass3Request *request)
{
    return EipScanner::instance().lastRequest(instance, request);
}

int EtIPGetClass3CIPDataTableResponse(int instance, EtIPDataTableResponse *response)
{
    return EipScanner::instance().dataTableResponse(instance, response);
}

int EtIPGetClass3CIPDataTableMultiServiceResponse(int instance, QVector<EtIPDataTableResponse> *responses)
{
    return EipScanner::instance().multiServiceResponse(instance, responses);
}

int EtIPGetClass3Response(int instance, EtIPObjectResponse *response)
{
    return EipScanner::instance().objectResponse(instance, response);
}
