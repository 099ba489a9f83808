#ifndef VELTAGACCESS_H
#define VELTAGACCESS_H

#include <QtGlobal>

// The controller tag-access library: connections to a controller ("host[:port]"),
// lists of tags by name read in one grouped request each, and writes by name. Spoken
// as CIP over our EtherNet/IP scanner's session (libEipStack). Results are 0 or a code
// of VelTagAccessCode (README). Calls on one connection come from one thread.

using VelHandle = quintptr;      // a connection, 0 for none
using VelListHandle = quintptr;  // a tag list, 0 for none

// One value of a list read: the reply status, the CIP type, and the value's bytes (none
// for a name the controller refused). Valid until the list is read again or deleted.
struct VelTagValue
{
    qint32 status = 0;
    qint32 type = 0;
    qint32 length = 0;
    const char *data = nullptr;
};

enum VelTagAccessCode : int {
    VelOk = 0,
    VelInitFailed = 0x10000100,       // the library could not start
    VelNotInitialized = 0x10000101,   // a call before InitializeCommunication
    VelTooManyConnections = 0x10000102,
    VelConnectFailed = 0x10000103,    // no link to the address (refused, unreachable)
    VelLinkLost = 0x10000104,         // the link ended
    VelSessionRefused = 0x10000105,
    VelTimedOut = 0x10000200,         // no reply in time
    VelNotAController = 0x10000302,   // the target refused the connection, or answered malformed
    VelBadHandle = 0x10000502,        // no such connection or list
    VelNoAccess = 0x10000505,         // the controller refused the name(s)
    VelNoLogOn = 0x20000010,          // the verified connect: CIP carries no log-on
    VelBadArgument = 0x20000011       // no names, or a size below 0
};

int InitializeCommunication();
void ExitCommunication();

// timeout in units of 100 ms; 0 on failure with the code in *error.
VelHandle ConnectToDeviceWithTimeout(const char *address, int unit, int timeout, int *error);
// Refused (VelNoLogOn): the credential is never sent.
VelHandle ConnectToDeviceWithVerification(const char *address, int unit, int timeout, const char *user,
                                          const char *password, int *error);
int DisconnectFromDevice(VelHandle handle);

// How many of the names, from the first on, one tag list (one message) holds; at least
// 1 when count >= 1.
int MeasureTags(VelHandle handle, const char *const *names, int count, int *fit);
// A list of the names; 0 with VelNoAccess when no name resolves.
VelListHandle DefineTagList(VelHandle handle, const char *const *names, int count, int cycleMs, int reserved,
                            int *error);
int ReadTagListValue(VelListHandle list, const VelTagValue **values, int *count, int reserved);
// The names the controller refused at the last definition or read.
int GetNoAccessTags(VelListHandle list, const char *const **names);
// The values lie one after the other at *values, sizes[i] bytes each.
int WriteTagsValue(VelHandle handle, const char *const *names, int count, const char *const *values,
                   const int *sizes);
int DeleteTagList(VelListHandle list);

#endif // VELTAGACCESS_H
