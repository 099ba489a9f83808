#ifndef OPCUACLIENTDRIVER_H
#define OPCUACLIENTDRIVER_H

#include "COpcUaClientInterface.h"
#include "PhysicalDevice.h"
#include "addressRecord.h"

#include <QHash>
#include <QMap>
#include <QReadWriteLock>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class OPCUAAccess;

// The transport of an OPC UA connection: it holds the connection's OPC UA
// client, builds its connection record from the device's properties, keeps
// the connection's distinct addresses with their node records, reads and
// writes them, keeps their monitored items, and takes the client's data
// changes (on the client's receive thread) into every tag of the address.
// Texts go between the panel's GBK and OPC UA's UTF-8.
class OPCUAClientDriver : public UDRuntime::PhysicalDevice, public COpcUaClientInterface::OpcUaCallBack
{
public:
    static constexpr int MaxUrlLength = 127;

    explicit OPCUAClientDriver(OPCUAAccess *device);
    ~OPCUAClientDriver() override;

    bool open() override;
    void close() override;
    bool isOpen() override;
    int read(void *buffer, int size) override;
    int write(const void *data, int size) override;
    int writeAndRead(const void *request, int size, void *answer, int *answerLen, int timeoutMs) override;
    void flush(int mode) override;
    void setTimeout(int kind, int milliseconds) override;
    int multiScreenWrite(const void *data, int size, int ackLen) override;
    int selectRead(void *buffer, int size) override;

    int DataChangeCallBack(_OpcUaDataChangeMsg message) override;
    int ServerCertCallBack(_OpcUaCertificateMsg certificate) override;

    // The driver index of an address text (a new text is added, with tag as its first tag).
    int addressIndex(const QString &addressText, UDRuntime::TagNode *tag);
    int readValue(int index, void *buffer, int length);
    int writeValue(int index, const void *bytes, int length);
    int setMonitored(int index, bool on);
    // 0 connected, 3 not.
    int connectState();

    // The record an "IP_Address" and "Port" give (tests); false when refused.
    static bool endpointUrlFor(const QString &ipAddress, const QString &port, QByteArray &url);
    // GBK text of at most size - 1 bytes, cut at a whole character, and a NUL:
    // the bytes stored plus one (0 for nothing); other nodes keep length.
    static int toPanelString(const OpcUaNode *node, char *bytes, int length, int size);
    COpcUaClientInterface &client() { return *m_client; }
    // The connection record as built from the properties (tests).
    const _OpcUaClientConfig &config() const { return m_config; }

private:
    bool loadSettings();
    // The user identity: "VerificationType" 1 with a "User Name" and a
    // "User Password" logs on as that user; anything else is anonymous.
    bool loadIdentity();
    addressRecord *addressAt(int index);
    OpcUaNode *resolveNode(addressRecord *record);
    OpcUaNode *nodeForText(const QString &text, int tagDataType);
    void log(int level, const QString &text) const;

    std::unique_ptr<COpcUaClientInterface> m_client;
    bool m_setUp = false;
    bool m_settingsValid = false;
    std::atomic<bool> m_connected{ false };
    _OpcUaClientConfig m_config;
    // Guards the address list and records: they grow on the polling thread
    // while the client's receive thread looks addresses up.
    mutable QReadWriteLock m_addressLock;
    QStringList addressList;
    QHash<QString, int> m_indexOf;
    std::vector<std::unique_ptr<addressRecord>> addressRecords;
    QMap<int, int> monitoredAddresses;
    OPCUAAccess *m_device;
    QString m_lastRefused;   // the certificate last refused, on the polling thread
};

#endif
