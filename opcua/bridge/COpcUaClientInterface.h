#ifndef COPCUACLIENTINTERFACE_H
#define COPCUACLIENTINTERFACE_H

#include "OpcUaClientTypes.h"

class COpcUaClient;

// The OPC UA client library's facade: one object is one client (one
// configuration, at most one session and one subscription). Every operation
// forwards to the client and returns its result code (0 success; the codes
// and their error texts are those of OpcUaResult.h).
class __attribute__((visibility("default"))) COpcUaClientInterface
{
public:
    // What the library's user implements: data changes (on the library's
    // receive thread, while the client's data lock is held: no call back into
    // the client from there) and the decision on a server certificate that is
    // not trusted yet (0 accept for this connection, 1 trust and store it,
    // another value refuse it; called while a connect holds the client lock).
    class OpcUaCallBack
    {
    public:
        virtual int DataChangeCallBack(_OpcUaDataChangeMsg message) = 0;
        virtual int ServerCertCallBack(_OpcUaCertificateMsg certificate) = 0;

    protected:
        ~OpcUaCallBack() = default;
    };

    COpcUaClientInterface();
    virtual ~COpcUaClientInterface();
    COpcUaClientInterface(const COpcUaClientInterface &) = delete;
    COpcUaClientInterface &operator=(const COpcUaClientInterface &) = delete;

    void OpcUaInit(_OpcUaClientTraceLevel level);
    int OpcUaDiscover(const char *discoveryUrl, _OpcUa_ServerConfigMsg &servers);
    int OpcUaConnect(_OpcUaClientConfig &config);
    int OpcUaDisConnect();
    int OpcUaBrowse(OpcUaNode *node);
    OpcUaNode *OpcUaReadRootNode();
    OpcUaNode *OpcUaGetUaNode(const char *nodeId, _OpcUaDataType dataType);
    int OpcUaGetValue(OpcUaNode *node, void *buffer, int &length);
    int OpcUaGetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount, void *buffer, int &length);
    int OpcUaGetMultiValue(OpcUa_ReadNode *nodes, int count);
    int OpcUaSetValue(OpcUaNode *node, const void *value, int &length);
    int OpcUaSetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount, const void *value, int &length);
    int OpcUaSetMultiValue(OpcUa_WriteNode *nodes, int count);
    int OpcUaCreateSubScription(double publishingInterval);
    int OpcUaDeleteSubScription();
    int OpcUaAddMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount);
    int OpcUaAddMultiMonitNode(OpcUaNode *nodes, int count);
    int OpcUaRemoveMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount);
    int OpcUaClearMonitNode();
    void GetErrorMsg(char *buffer, int size);
    int installOpcUaCallBack(OpcUaCallBack *callback);
    int OpcUaGetConnectStatus();

    // The client behind the facade (tests and the library's own checks).
    COpcUaClient *client() const { return m_client; }

private:
    COpcUaClient *m_client;
};

#endif
