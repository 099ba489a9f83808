/*
 * Declares a purely abstract client interface with no state of its own, from discovery and
 * connection through browsing and values to subscriptions and monitored items. Most calls report
 * through an int result code and hand data back through reference or pointer arguments. The calls
 * build on each other: a connection comes first, then a subscription, and only then can monitored
 * items be added.
 */
#ifndef COPCUACLIENTIMP_H
#define COPCUACLIENTIMP_H

#include "COpcUaClientInterface.h"

// The client's operations, in the order users of the library are built
// against; COpcUaClient implements them.
class COpcUaClientImp
{
public:
    // Virtual, so that deleting through a pointer to this base also runs the implementing class's
    // destructor.
    virtual ~COpcUaClientImp() = default;

    // Declaration order fixes the virtual table slots under the common C++ ABIs. Inserting a
    // function before OpcUaConnect, say, would make already built callers of it land one slot off.
    virtual void OpcUaInit(_OpcUaClientTraceLevel level) = 0;
    virtual int OpcUaDiscover(const char *discoveryUrl, _OpcUa_ServerConfigMsg &servers) = 0;
    virtual int OpcUaConnect(_OpcUaClientConfig &config) = 0;
    virtual int OpcUaDisConnect() = 0;
    virtual int OpcUaBrowse(OpcUaNode *node) = 0;
    virtual int OpcUaGetValue(OpcUaNode *node, void *buffer, int &length) = 0;
    virtual int OpcUaSetValue(OpcUaNode *node, const void *value, int &length) = 0;
    virtual int OpcUaCreateSubScription(double publishingInterval) = 0;
    virtual int OpcUaDeleteSubScription() = 0;
    virtual int OpcUaAddMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount) = 0;
    virtual int OpcUaRemoveMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount) = 0;
    virtual int OpcUaClearMonitNode() = 0;
    virtual OpcUaNode *OpcUaReadRootNode() = 0;
    virtual OpcUaNode *OpcUaGetUaNode(const char *nodeId, _OpcUaDataType dataType) = 0;
    virtual int OpcUaGetConnectStatus() = 0;
    virtual void GetErrorMsg(char *buffer, int size) = 0;
    virtual int installOpcUaCallBack(COpcUaClientInterface::OpcUaCallBack *callback) = 0;
    virtual void installClient(void *client) = 0;
    virtual int OpcUaGetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount, void *buffer,
                                   int &length) = 0;
    virtual int OpcUaSetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount, const void *value,
                                   int &length) = 0;
    virtual int OpcUaGetMultiValue(OpcUa_ReadNode *nodes, int count) = 0;
    virtual int OpcUaSetMultiValue(OpcUa_WriteNode *nodes, int count) = 0;
    virtual int OpcUaAddMultiMonitNode(OpcUaNode *nodes, int count) = 0;
};

#endif
