/*
 * Implements the facade as a thin layer that creates one client, owns it for its whole life and
 * forwards each operation to it with the arguments unchanged. It adds no locking, checking or
 * translation, so results, error texts and thread rules are those of the client. Each forward
 * tests the client pointer first and, without a client, gives a fixed fallback: a result code, a
 * null pointer, zero or no action.
 */
#include "COpcUaClientInterface.h"

#include "COpcUaClient.h"
#include "OpcUaResult.h"

COpcUaClientInterface::COpcUaClientInterface() : m_client(new COpcUaClient)
{
    // The client receives its own address as an untyped pointer, after its constructor has
    // finished.
    m_client->installClient(m_client);
}

COpcUaClientInterface::~COpcUaClientInterface()
{
    // The facade is the sole owner, and its copying is deleted, so the client is freed once. A
    // pointer obtained from client() dangles from here on.
    delete m_client;
}

void COpcUaClientInterface::OpcUaInit(_OpcUaClientTraceLevel level)
{
    if (m_client)
        m_client->OpcUaInit(level);
}

int COpcUaClientInterface::OpcUaDiscover(const char *discoveryUrl, _OpcUa_ServerConfigMsg &servers)
{
    return m_client ? m_client->OpcUaDiscover(discoveryUrl, servers) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaConnect(_OpcUaClientConfig &config)
{
    return m_client ? m_client->OpcUaConnect(config) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaDisConnect()
{
    return m_client ? m_client->OpcUaDisConnect() : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaBrowse(OpcUaNode *node)
{
    return m_client ? m_client->OpcUaBrowse(node) : OpcUaResult::NoClient;
}

OpcUaNode *COpcUaClientInterface::OpcUaReadRootNode()
{
    // There is no result code here, so a null pointer is the only sign of failure.
    return m_client ? m_client->OpcUaReadRootNode() : nullptr;
}

OpcUaNode *COpcUaClientInterface::OpcUaGetUaNode(const char *nodeId, _OpcUaDataType dataType)
{
    return m_client ? m_client->OpcUaGetUaNode(nodeId, dataType) : nullptr;
}

int COpcUaClientInterface::OpcUaGetValue(OpcUaNode *node, void *buffer, int &length)
{
    // The length is passed on by reference, so what the client writes to it reaches the caller.
    return m_client ? m_client->OpcUaGetValue(node, buffer, length) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaGetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount, void *buffer,
                                              int &length)
{
    return m_client ? m_client->OpcUaGetArrayValue(node, indexes, indexCount, buffer, length) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaGetMultiValue(OpcUa_ReadNode *nodes, int count)
{
    return m_client ? m_client->OpcUaGetMultiValue(nodes, count) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaSetValue(OpcUaNode *node, const void *value, int &length)
{
    return m_client ? m_client->OpcUaSetValue(node, value, length) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaSetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount,
                                              const void *value, int &length)
{
    return m_client ? m_client->OpcUaSetArrayValue(node, indexes, indexCount, value, length) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaSetMultiValue(OpcUa_WriteNode *nodes, int count)
{
    return m_client ? m_client->OpcUaSetMultiValue(nodes, count) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaCreateSubScription(double publishingInterval)
{
    // With a subscription already present, the client deletes it and its monitored items before
    // creating the new one.
    return m_client ? m_client->OpcUaCreateSubScription(publishingInterval) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaDeleteSubScription()
{
    return m_client ? m_client->OpcUaDeleteSubScription() : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaAddMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount)
{
    return m_client ? m_client->OpcUaAddMonitNode(node, indexes, indexCount) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaAddMultiMonitNode(OpcUaNode *nodes, int count)
{
    // Ok does not mean that every node is monitored: the outcome of each one is in its own result
    // field.
    return m_client ? m_client->OpcUaAddMultiMonitNode(nodes, count) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaRemoveMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount)
{
    return m_client ? m_client->OpcUaRemoveMonitNode(node, indexes, indexCount) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaClearMonitNode()
{
    return m_client ? m_client->OpcUaClearMonitNode() : OpcUaResult::NoClient;
}

void COpcUaClientInterface::GetErrorMsg(char *buffer, int size)
{
    // Without a client the buffer is left untouched, not even terminated.
    if (m_client)
        m_client->GetErrorMsg(buffer, size);
}

int COpcUaClientInterface::installOpcUaCallBack(OpcUaCallBack *callback)
{
    // The caller keeps ownership of the callback object; its destructor is protected, so it cannot
    // be deleted through this pointer.
    return m_client ? m_client->installOpcUaCallBack(callback) : OpcUaResult::NoClient;
}

int COpcUaClientInterface::OpcUaGetConnectStatus()
{
    // The fallback is plain 0 and not NoClient, unlike the other forwards that return an int.
    return m_client ? m_client->OpcUaGetConnectStatus() : 0;
}
