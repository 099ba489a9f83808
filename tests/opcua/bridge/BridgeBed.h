/*
 * Gives the client library's tests a running node-opcua server, the address space it serves and
 * ready-filled connection settings. start() points the client at a temporary program folder and
 * then starts the server with the nodes and the user from space(). config() copies the server's
 * endpoint URL, so it is called after start(). The tests find nodes by the ids in space() and
 * compare some of its types, dimensions and its user, so a change there changes what they expect.
 */
#ifndef BRIDGEBED_H
#define BRIDGEBED_H

#include "COpcUaClient.h"
#include "COpcUaClientInterface.h"
#include "OpcUaTestServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstring>

// What the client library's tests share: node-opcua with one address space,
// and a program folder of their own for the client's certificates.
class BridgeBed
{
public:
    // Without dims the node is a scalar. With them, value is a flat list as long as the product of
    // the dimensions: { 2, 3 } goes with the six values 0 to 5.
    static QJsonObject node(const QString &id, const QString &type, const QJsonValue &value,
                            const QJsonArray &dims = QJsonArray())
    {
        QJsonObject n{ { "id", id }, { "type", type }, { "value", value } };
        if (!dims.isEmpty())
            n.insert("dims", dims);
        return n;
    }

    static QJsonObject space()
    {
        // 3000000000 does not fit an int, so it is written as a double. The 64-bit values go as
        // text, since a double holds whole numbers exactly only up to 2^53.
        QJsonArray nodes{
            node("ns=1;s=Demo.Boolean", "Boolean", true),
            node("ns=1;s=Demo.SByte", "SByte", -5),
            node("ns=1;s=Demo.Byte", "Byte", 200),
            node("ns=1;s=Demo.Int16", "Int16", -1234),
            node("ns=1;s=Demo.UInt16", "UInt16", 54321),
            node("ns=1;s=Demo.Int32", "Int32", -123456),
            node("ns=1;s=Demo.UInt32", "UInt32", 3000000000.0),
            node("ns=1;s=Demo.Int64", "Int64", "-1234567890123"),
            node("ns=1;s=Demo.UInt64", "UInt64", "12345678901234"),
            node("ns=1;s=Demo.Float", "Float", 2.5),
            node("ns=1;s=Demo.Double", "Double", 1.25),
            node("ns=1;s=Demo.String", "String", "abcdefghij"),
            node("ns=1;s=Demo.Wide", "Int32", 1234),
            node("ns=1;s=Demo.Levels", "Int16", QJsonArray{ 1, 2, 3, 4, 5 }, QJsonArray{ 5 }),
            node("ns=1;s=Demo.Matrix", "Int32", QJsonArray{ 0, 1, 2, 3, 4, 5 }, QJsonArray{ 2, 3 }),
            node("ns=1;s=Demo.Cube", "Int32", QJsonArray{ 0, 1, 2, 3, 4, 5, 6, 7 }, QJsonArray{ 2, 2, 2 }),
            node("ns=2;s=Tag1", "Int32", 1),
            node("ns=2;s=Tag10", "Int32", 10),
        };
        QJsonObject readOnly = node("ns=1;s=Demo.ReadOnly", "Int32", 7);
        readOnly.insert("readonly", true);
        nodes.append(readOnly);
        nodes.append(QJsonObject{ { "id", "ns=1;s=Demo.Big" }, { "type", "Double" }, { "dims", QJsonArray{ 1 } },
                                  { "fill", 262144 } });
        // Out of Objects' way: browsing reads every child's value.
        nodes.append(QJsonObject{ { "id", "ns=1;s=Demo.Huge" }, { "type", "String" }, { "fill", 20 * 1024 * 1024 },
                                  { "folder", "Large" } });
        return QJsonObject{ { "users", QJsonArray{ QJsonObject{ { "user", "operator" }, { "password", "Tr0ub4dor" } } } },
                            { "nodes", nodes } };
    }

    // Starts the server (once per test program) and points the client's
    // program folder at a temporary one.
    bool start(QString *why)
    {
        if (!OpcUaTestServer::available(why))
            return false;
        COpcUaClient::setAppPathForTesting(appFolder.path().toStdString());
        // On failure the text is written through why, so the caller has to pass a valid pointer.
        if (!server.start(space())) {
            *why = server.errorString();
            return false;
        }
        return true;
    }

    // As the tests use the numbers, policy 0 with mode 0 is no security, policies 3 to 5 are the
    // accepted ones, mode 1 is Sign and 2 is SignAndEncrypt. Identity 1 is a user name with
    // password, 2 a user certificate.
    _OpcUaClientConfig config(int policy = 0, int mode = 0, int identity = 0, const char *user = "",
                              const char *password = "") const
    {
        _OpcUaClientConfig c;
        // Zeroed first because strncpy below copies at most size - 1 characters: the last byte
        // stays 0, so a text that is too long is cut but still ended.
        std::memset(&c, 0, sizeof c);
        c.timeout = 5000;
        std::strncpy(c.endpointUrl, server.endpointUrl().toLatin1().constData(), sizeof c.endpointUrl - 1);
        c.securityPolicy = policy;
        c.securityMode = mode;
        c.userIdentity = identity;
        std::strncpy(c.userName, user, sizeof c.userName - 1);
        std::strncpy(c.password, password, sizeof c.password - 1);
        return c;
    }

    static QString errorText(COpcUaClientInterface &client)
    {
        char text[256];
        // Filled with a non-zero byte, so the end of the text has to come from GetErrorMsg and not
        // from the buffer's earlier contents.
        std::memset(text, 0x55, sizeof text);
        client.GetErrorMsg(text, int(sizeof text));
        return QString::fromUtf8(text);
    }

    OpcUaTestServer server;
    QTemporaryDir appFolder;
};

#endif
