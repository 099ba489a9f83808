#ifndef COPCUACLIENT_H
#define COPCUACLIENT_H

#include "COpcUaClientImp.h"
#include "UaServerPins.h"
#include "UaSession.h"
#include "UaTrustList.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class CCallback;
class COpcUaNodelist;
class Configuration;
class UaSubscription;

// The client behind the facade, on the stack's session. Every session,
// browse, value and monitored-item operation holds the client lock for its
// whole run; the monitored-item map is guarded by the callback's data lock,
// taken after the client lock and never across a call to the server (data
// changes are delivered under it on the receive thread, which also carries
// the server's answers).
class COpcUaClient : public COpcUaClientImp
{
public:
    COpcUaClient();
    ~COpcUaClient() override;
    COpcUaClient(const COpcUaClient &) = delete;
    COpcUaClient &operator=(const COpcUaClient &) = delete;

    void OpcUaInit(_OpcUaClientTraceLevel level) override;
    int OpcUaDiscover(const char *discoveryUrl, _OpcUa_ServerConfigMsg &servers) override;
    int OpcUaConnect(_OpcUaClientConfig &config) override;
    int OpcUaDisConnect() override;
    int OpcUaBrowse(OpcUaNode *node) override;
    int OpcUaGetValue(OpcUaNode *node, void *buffer, int &length) override;
    int OpcUaSetValue(OpcUaNode *node, const void *value, int &length) override;
    int OpcUaCreateSubScription(double publishingInterval) override;
    int OpcUaDeleteSubScription() override;
    int OpcUaAddMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount) override;
    int OpcUaRemoveMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount) override;
    int OpcUaClearMonitNode() override;
    OpcUaNode *OpcUaReadRootNode() override;
    OpcUaNode *OpcUaGetUaNode(const char *nodeId, _OpcUaDataType dataType) override;
    int OpcUaGetConnectStatus() override;
    void GetErrorMsg(char *buffer, int size) override;
    int installOpcUaCallBack(COpcUaClientInterface::OpcUaCallBack *callback) override;
    void installClient(void *client) override;
    int OpcUaGetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount, void *buffer,
                           int &length) override;
    int OpcUaSetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount, const void *value,
                           int &length) override;
    int OpcUaGetMultiValue(OpcUa_ReadNode *nodes, int count) override;
    int OpcUaSetMultiValue(OpcUa_WriteNode *nodes, int count) override;
    int OpcUaAddMultiMonitNode(OpcUaNode *nodes, int count) override;

    // Sets the session's server certificate, security policy and mode from the record.
    void SetEndpointMsg(const _OpcUaClientConfig &config, const std::vector<uint8_t> &serverCertificate,
                        UaSessionSettings &settings);
    // The record's node id for the stack; false (logged) when its text is no node id.
    bool SetNodeID(const OpcUaNode *node, UaNodeId &id);
    int ContinueBrowse(OpcUaNode *, OpcUaNode *) { return 1; }
    // The folder of the running program ("" when it cannot be read).
    static std::string getAppPath();
    // Test seam: the folder getAppPath() gives instead ("" to read the program's again).
    static void setAppPathForTesting(const std::string &folder);
    static unsigned long ChangeArray(const uint32_t *indexes, const uint32_t *dimensions, int count);
    void ReturnMonitorItemMsg(std::map<uint32_t, _monitItemMsg> &items);
    void GetServerCertMsg(const std::vector<uint8_t> &der, _OpcUaCertificateMsg &message);
    int checkServerCertificateTrust(const UaSessionSettings &settings, const std::string &serverUri);
    bool ReadDataType(const UaNodeId &id, int32_t &dataType, _ArrayType &shape);
    bool browseInternal(const UaNodeId &id, OpcUaNode *parent, OpcUaNode *unused);

    // Whether a discovery URL's scheme takes an endpoint of this transport profile.
    static bool schemeTakesProfile(const std::string &scheme, const std::string &transportProfile);
    // Test seam: the session's timings (token lifetime, keep-alive), applied from the next connect.
    void setSessionTimingsForTesting(uint32_t channelLifetimeMs, int keepAliveSilenceMs, int keepAliveTimeoutMs);

private:
    bool connected() const;
    void setError(const char *text);
    int connectFailed(int code, const char *text);
    // code and its text; 3 when the session has lost its server meanwhile.
    int failed(int code, const char *text);
    // The position of an element in value, or false when the indexes do not fit its shape.
    static bool elementPosition(const UaVariant &value, const uint32_t *indexes, int count, size_t &position);
    // The calls' common refusals: an argument; the link down (under m_lock,
    // Ok while it is up); many nodes, each marked, while it is down.
    int invalidArgument();
    int refuseWhileDown();
    template <typename Record>
    int reportManyDown(Record *nodes, int count);
    // Under m_lock: a call on the monitored items refused without a
    // subscription, or without its callback object (`noCallbackCode`).
    int refuseWithoutSubscription(int noCallbackCode);
    // One node's value read or written under m_lock: false when the call or
    // the node's own status is bad.
    bool readOne(const UaReadValueId &read, UaDataValue &value);
    bool writeOne(const UaWriteValue &write);
    void removeEntry(uint32_t key);
    // A certificate other than one pinned to a name of the endpoint (or an
    // unreadable pin): refused, logged with both thumbprints.
    bool refusedByPin(const std::string &endpointUrl, const UaCertificate &certificate);
    // A refusal for the operator's log: once while it repeats, then to the trace only.
    void logRefusal(const std::string &line);

    std::string m_lastError;
    std::mutex m_errorLock;
    std::unique_ptr<UaSession> m_session;
    UaSubscription *m_subscription = nullptr;   // owned by the session
    std::unique_ptr<COpcUaNodelist> m_nodes;
    std::unique_ptr<CCallback> m_callback;
    void *m_clientBack = nullptr;
    std::unique_ptr<Configuration> m_config;
    COpcUaClientInterface::OpcUaCallBack *m_userCallback = nullptr;
    std::mutex m_lock;
    UaTrustList m_trustList;
    UaServerPins m_pins;
    std::string m_lastRefusal;   // under m_lock
    uint32_t m_channelLifetimeMs = 3600000;
    int m_keepAliveSilenceMs = 5000;
    int m_keepAliveTimeoutMs = 2500;
};

#endif
