#ifndef EIPSTACK_H
#define EIPSTACK_H

#include "EipStackTypes.h"

// The calls of the EtherNet/IP scanner library, over the process's one EipScanner.
// Results: 0 (EtIPOk) for success, else an EtIPResult. Threads: any, except that the
// main task (clientMainTask) runs on one thread, which also runs the callback.

void EtIPRegisterEventCallBack(EtIPEventCallback callback);
int EtIPScannerStart();
// Closes every connection and ends the main task (gbTerminated, then the thread sets
// gbReallyTerminated).
void EtIPScannerStop();
bool EtIPTerminated();             // gbTerminated
void EtIPSetReallyTerminated();    // gbReallyTerminated = 1
bool EtIPReallyTerminated();
// One round of the main task: blocks until a socket or a call needs it, or a time-out is due.
void clientMainTask();
// The scanner answers on every host address; kept for the engine's call order.
int EtIPClaimAllHostIPAddress();

// Opens the class-3 connection (asynchronously: event 1, or the event of the failure).
// 2 for an address that is no IPv4 address, 207 beyond the connection limit.
int EtIPOpenConnection(const EtIPConnectionConfig *config);
int EtIPCloseConnection(int instance);
int EtIPSendUnconnectedRequest(const EtIPUnconnectedRequest *request);
int EtIPGetConnectionErrorInfo(int instance, EtIPConnectionErrorInfo *info);
// The largest request and reply the open connection carries (as granted by the target).
int EtIPGetConnectionSizes(int instance, int *requestSize, int *replySize);

// A tag path text ("Motor.Speed", "Arr[2,3]") in symbolic segments; 4 when it does not encode.
int EtIPConvertCIPDataTableRequestPath(const char *text, int length, QByteArray *path);
// Bytes one variable adds to a request group and to its reply (service 0x4C or 0x4D).
int EtIPCalcCIPDataTableFragmentLen(quint8 service, const char *path, int length, int offset, int size,
                                    int *requestLength, int *replyLength);
// A tag request: sent at once, or added to the open request group.
int EtIPSetClass3CIPDataTableRequest(int instance, const EtIPDataTableRequest *request);
int EtIPStartClass3RequestGroup(int instance);
int EtIPStopRequestGroup(int instance);
int EtIPSetClass3Request(int instance, const EtIPObjectRequest *request);

int EtIPGetClass3Request(int instance, EtIPClass3Request *request);
int EtIPGetClass3CIPDataTableResponse(int instance, EtIPDataTableResponse *response);
int EtIPGetClass3CIPDataTableMultiServiceResponse(int instance, QVector<EtIPDataTableResponse> *responses);
int EtIPGetClass3Response(int instance, EtIPObjectResponse *response);

#endif // EIPSTACK_H
