/*
 * Connects to the server with settings taken from the device's properties and moves values between
 * its nodes and the tags. addressIndex files each distinct address text under a fixed index; the
 * read, write and monitor calls take that index, fetch the record with addressAt and let
 * resolveNode find the node on first use. Pushed values come the other way: DataChangeCallBack
 * rebuilds the address text from the message and updates every tag filed under it. The records are
 * shared between threads under m_addressLock, which is released before calls into the client.
 */
#include "OPCUAClientDriver.h"

#include "OPCUAAccess.h"
#include "OpcUaValueCodec.h"
#include "TagNode.h"
#include "UnifiedDevices.h"
#include "UtilsHelper.h"

#include <QTextCodec>

#include <cstring>

namespace {

// Tag data types and the client's value types.
int valueTypeOf(int tagDataType)
{
    // Types without a counterpart give OpcUaType_None; DataChangeCallBack then passes the server's
    // bytes on without conversion.
    switch (tagDataType) {
    case TagType_Int8: return OpcUaType_SByte;
    case TagType_UInt8: return OpcUaType_Byte;
    case TagType_Int16: return OpcUaType_Int16;
    case TagType_UInt16: return OpcUaType_UInt16;
    case TagType_Int32: return OpcUaType_Int32;
    case TagType_UInt32: return OpcUaType_UInt32;
    case TagType_Float: return OpcUaType_Float;
    case TagType_Double: return OpcUaType_Double;
    case TagType_Bit: return OpcUaType_Boolean;
    case TagType_String: return OpcUaType_String;
    default: return OpcUaType_None;
    }
}

// A property read as an index: a number, or one of the names in order.
bool indexOf(const QVariant &value, const QStringList &names, int &index)
{
    const QString text = value.toString().trimmed();
    bool ok = false;
    const uint number = text.toUInt(&ok);
    // With the six policy names "3" selects Basic256Sha256, as the name itself does. "7" is out of
    // range, is then sought as a name and fails; names must match in case.
    if (ok && number < uint(names.size())) {
        index = int(number);
        return true;
    }
    index = names.indexOf(text);
    return index >= 0;
}

// GBK: a lead byte 0x81..0xFE opens a character of two bytes.
int wholeCharacters(const QByteArray &gbk, int limit)
{
    int at = 0;
    while (at < gbk.size()) {
        const uchar b = uchar(gbk.at(at));
        // A lead byte at the very end has no partner and counts as one byte. With 'A' and a
        // two-byte character and a limit of 2, the result is 1: the character would end at 3 and
        // is left out whole.
        const int width = b >= 0x81 && b <= 0xFE && at + 1 < gbk.size() ? 2 : 1;
        if (at + width > limit)
            break;
        at += width;
    }
    return at;
}

} // namespace

OPCUAClientDriver::OPCUAClientDriver(OPCUAAccess *device) : m_client(new COpcUaClientInterface), m_device(device)
{
    std::memset(&m_config, 0, sizeof m_config);
}

OPCUAClientDriver::~OPCUAClientDriver()
{
    // m_client is the first member declared and would be destroyed last, after the lock and the
    // records that DataChangeCallBack uses. Disconnecting and releasing it here ends the client
    // while they still exist.
    close();
    m_client.reset();
}

void OPCUAClientDriver::log(int level, const QString &text) const
{
    UD::UnifiedDevices::ud()->log(UD::LogType(level),
                                  QStringLiteral("OPC UA connection %1: %2").arg(m_device->deviceId()).arg(text));
}

bool OPCUAClientDriver::endpointUrlFor(const QString &ipAddress, const QString &port, QByteArray &url)
{
    QString text = ipAddress.trimmed();
    if (text.left(10) != QLatin1String("opc.tcp://"))
        text.prepend(QLatin1String("opc.tcp://"));
    int hostEnd = text.indexOf(QLatin1Char('/'), 10);
    if (hostEnd < 0)
        hostEnd = text.size();
    if (!text.mid(10, hostEnd - 10).contains(QLatin1Char(':')))
        text.insert(hostEnd, QLatin1Char(':') + port);
    url = text.toLatin1();
    return url.size() <= MaxUrlLength;
}

bool OPCUAClientDriver::loadSettings()
{
    // The zeros matter later: the texts are copied in without a terminator, and userIdentity stays
    // 0 for an anonymous session.
    std::memset(&m_config, 0, sizeof m_config);
    QByteArray url;
    if (!endpointUrlFor(m_device->propertyValue("IP_Address").toString(),
                        m_device->propertyValue("Port").toString(), url)) {
        log(UD::LogWarning, QStringLiteral("the endpoint URL is longer than %1 characters, the connection is not "
                                           "opened: %2")
                                .arg(MaxUrlLength)
                                .arg(QString::fromLatin1(url)));
        return false;
    }
    std::memcpy(m_config.endpointUrl, url.constData(), size_t(url.size()));
    m_config.timeout = int32_t(m_device->propertyValue("TimeOut").toUInt());
    const QStringList policies{ "None", "Basic128Rsa15", "Basic256", "Basic256Sha256", "Aes128_Sha256_RsaOaep",
                                "Aes256_Sha256_RsaPss" };
    const QStringList modes{ "None", "Sign", "SignAndEncrypt" };
    int policy = 0;
    int mode = 0;
    if (!indexOf(m_device->propertyValue("Connection Encryption"), policies, policy)) {
        log(UD::LogWarning, QStringLiteral("\"Connection Encryption\" \"%1\" is no security policy, the connection "
                                           "is not opened")
                                .arg(m_device->propertyValue("Connection Encryption").toString()));
        return false;
    }
    if (!indexOf(m_device->propertyValue("Data Encryption"), modes, mode)) {
        log(UD::LogWarning, QStringLiteral("\"Data Encryption\" \"%1\" is no security mode, the connection is not "
                                           "opened")
                                .arg(m_device->propertyValue("Data Encryption").toString()));
        return false;
    }
    m_config.securityPolicy = policy;
    m_config.securityMode = mode;
    return loadIdentity();
}

bool OPCUAClientDriver::loadIdentity()
{
    if (m_device->propertyValue("VerificationType").toInt() != 1)
        return true;
    const QByteArray user = m_device->propertyValue("User Name").toString().toUtf8();
    QByteArray password = m_device->propertyValue("User Password").toString().toUtf8();
    // A log-on the project asks for never becomes an anonymous session: the
    // server would take the panel for someone else, and nobody would know.
    if (user.isEmpty() || password.isEmpty()) {
        log(UD::LogWarning, QStringLiteral("\"VerificationType\" asks for a verified log-on, but the %1 is empty: "
                                           "the connection is not opened (no anonymous session)")
                                .arg(user.isEmpty() ? QStringLiteral("\"User Name\"")
                                                    : QStringLiteral("\"User Password\"")));
        return false;
    }
    // Strictly smaller, so that one zero byte of the cleared record is left to end each text.
    const bool fits = user.size() < int(sizeof m_config.userName) && password.size() < int(sizeof m_config.password);
    if (fits) {
        m_config.userIdentity = 1;
        std::memcpy(m_config.userName, user.constData(), size_t(user.size()));
        std::memcpy(m_config.password, password.constData(), size_t(password.size()));
    } else {
        log(UD::LogWarning, QStringLiteral("the user name or password of user \"%1\" is longer than %2 bytes, the "
                                           "connection is not opened")
                                .arg(QString::fromUtf8(user))
                                .arg(sizeof m_config.userName - 1));
    }
    // Overwrites this function's copy of the password before its memory is released, whether or
    // not it was taken.
    password.fill('\0');
    return fits;
}

// Connects unless the link is already up, and can be called again after a loss. Settings are read
// on the first call only: properties changed later have no effect on the connection record, and
// settings found invalid make every later call fail without contacting the server.
bool OPCUAClientDriver::open()
{
    if (m_connected) {
        lastError = UDRuntime::Error(0, 0);
        return true;
    }
    if (!m_setUp) {
        m_setUp = true;
        m_settingsValid = loadSettings();
        m_client->OpcUaInit(OpcUaTrace_None);
        // Installed before the first connection: the certificate question comes during it.
        m_client->installOpcUaCallBack(this);
    }
    if (!m_settingsValid) {
        lastError = UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
        return false;
    }
    try {
        // An exception from the client counts as a failed connect, so the next call simply tries
        // again.
        m_connected = m_client->OpcUaConnect(m_config) == 0;
    } catch (...) {
        m_connected = false;
        qWarning("opc ua sdk init ERROR!");
    }
    lastError = m_connected ? UDRuntime::Error(0, 0) : UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
    // The subscription is created first, then the remembered addresses are added to it, so
    // monitoring resumes after a reconnect without another call to setMonitored.
    if (m_connected && m_device->monitorMode()) {
        m_client->OpcUaCreateSubScription(double(m_device->monitorTime()));
        QList<int> monitored;
        {
            // The keys are copied because addressAt and resolveNode take the same lock;
            // resolveNode may want it for writing, which would wait forever on a read lock held by
            // this thread.
            QReadLocker lock(&m_addressLock);
            monitored = monitoredAddresses.keys();
        }
        for (int index : qAsConst(monitored)) {
            addressRecord *record = addressAt(index);
            if (OpcUaNode *node = resolveNode(record))
                m_client->OpcUaAddMonitNode(node, record->indexCount ? record->indexes : nullptr, record->indexCount);
        }
    }
    return m_connected;
}

void OPCUAClientDriver::close()
{
    if (!m_connected)
        return;
    try {
        m_client->OpcUaDisConnect();
    } catch (...) {
        qWarning("opc ua sdk init ERROR!");
    }
    m_connected = false;
}

// A link the client reports as lost also clears m_connected; otherwise open would take the early
// way out and never reconnect.
bool OPCUAClientDriver::isOpen()
{
    if (m_client->OpcUaGetConnectStatus() != 1)
        m_connected = false;
    return m_connected;
}

// Asks the client itself and leaves m_connected alone. OPCUAAccess::handleCmd tests for the 3 and
// passes it on as the link error.
int OPCUAClientDriver::connectState()
{
    return m_client->OpcUaGetConnectStatus() == 1 ? 0 : 3;
}

// The byte-stream calls from here to selectRead move no data: they report the size asked for, or
// 0, and leave the buffers untouched. Values travel through readValue and writeValue instead.
int OPCUAClientDriver::read(void *, int size)
{
    return size;
}

int OPCUAClientDriver::write(const void *, int size)
{
    return size;
}

int OPCUAClientDriver::writeAndRead(const void *, int, void *, int *, int)
{
    return 0;
}

void OPCUAClientDriver::flush(int)
{
}

void OPCUAClientDriver::setTimeout(int, int)
{
}

int OPCUAClientDriver::multiScreenWrite(const void *, int size, int)
{
    return size;
}

int OPCUAClientDriver::selectRead(void *, int size)
{
    return size;
}

// Returns the position of the text in the address list, adding it when new. Entries are not
// removed or moved, so an index kept in a tag stays valid. Further tags with the same text join
// the existing record, but the node's type comes from the first one. The write lock covers the
// search as well, so two callers cannot add the same text twice.
int OPCUAClientDriver::addressIndex(const QString &addressText, UDRuntime::TagNode *tag)
{
    QWriteLocker lock(&m_addressLock);
    const auto known = m_indexOf.constFind(addressText);
    if (known != m_indexOf.constEnd()) {
        addressRecord *record = addressRecords[size_t(known.value())].get();
        if (tag && !record->tags.contains(tag))
            record->tags.append(tag);
        return known.value();
    }
    auto record = std::make_unique<addressRecord>();
    record->text = addressText;
    record->firstTag = tag;
    if (tag)
        record->tags.append(tag);
    // For "[2][5]ns=3;s=Recipe.Values" the gap after the second ']' ends at 'n', so the offset is
    // 6. The part before it becomes "2]5]" and splits into the indexes 2 and 5.
    if (addressText.startsWith(QLatin1Char('['))) {
        // Brackets: ']' opens a gap, '[' closes it; the first other character
        // in a gap starts the node id.
        bool inGap = false;
        int offset = -1;
        for (int i = 1; i < addressText.size() && offset < 0; ++i) {
            const QChar c = addressText.at(i);
            if (c == QLatin1Char(']'))
                inGap = true;
            else if (c == QLatin1Char('['))
                inGap = false;
            else if (inGap)
                offset = i;
        }
        // Nothing follows the brackets: the node id becomes empty, and resolveNode refuses the
        // address.
        if (offset < 0)
            offset = addressText.size();
        record->nodeIdOffset = offset;
        QString brackets = addressText.left(offset);
        brackets.remove(QLatin1Char('['));
        const QStringList pieces = brackets.split(QLatin1Char(']'), Qt::SkipEmptyParts);
        // More than the record holds counts as too many (no node): 17 are refused already.
        record->indexCount = pieces.size() <= 64 ? pieces.size() : 65;
        for (int i = 0; i < pieces.size() && i < 64; ++i)
            record->indexes[i] = pieces.at(i).toUInt();
    }
    addressList.append(addressText);
    // The list and the vector must grow together, since one index serves both.
    addressRecords.push_back(std::move(record));
    const int index = addressList.size() - 1;
    m_indexOf.insert(addressText, index);
    return index;
}

// The pointer may be used after the lock is released: the vector holds pointers to the records, so
// its growth does not move them. An index out of range gives a shared blank record without a first
// tag, for which resolveNode finds no node.
addressRecord *OPCUAClientDriver::addressAt(int index)
{
    static addressRecord empty;
    QReadLocker lock(&m_addressLock);
    if (index < 0 || size_t(index) >= addressRecords.size())
        return &empty;
    return addressRecords[size_t(index)].get();
}

// Looks the node up once and keeps it in the record. A malformed address is marked refused, so it
// is logged a single time and not tried again; a lookup that merely returned nothing is repeated
// at the next call.
OpcUaNode *OPCUAClientDriver::resolveNode(addressRecord *record)
{
    if (!record->node && record->firstTag && !record->refused) {
        const QString text = record->text.mid(record->nodeIdOffset);
        // More indexes than the client serves, or no node id after them: no node.
        if (record->indexCount > 16 || text.isEmpty()) {
            log(UD::LogWarning, QStringLiteral("address \"%1\" names no node").arg(record->text));
            QWriteLocker lock(&m_addressLock);
            record->refused = true;
            return nullptr;
        }
        // Looked up without the lock, so a data change arriving meanwhile is not held up; the lock
        // is taken only to store the result.
        OpcUaNode *node = nodeForText(text, record->firstTag->dataType);
        QWriteLocker lock(&m_addressLock);
        record->node = node;
    }
    QReadLocker lock(&m_addressLock);
    return record->node;
}

OpcUaNode *OPCUAClientDriver::nodeForText(const QString &text, int tagDataType)
{
    return m_client->OpcUaGetUaNode(text.toUtf8().constData(), _OpcUaDataType(valueTypeOf(tagDataType)));
}

int OPCUAClientDriver::toPanelString(const OpcUaNode *node, char *bytes, int length, int size)
{
    if (!node || node->dataType != OpcUaType_String)
        return length;
    if (size <= 0 || length <= 0)
        return 0;
    // The conversion works in place: the UTF-8 text is copied out before the GBK bytes overwrite
    // it.
    const QString text = QString::fromUtf8(bytes, int(strnlen(bytes, size_t(length))));
    QTextCodec *gbk = UtilsHelper::getTextCodec("GBK");
    const QByteArray local = gbk ? gbk->fromUnicode(text) : text.toLatin1();
    // One byte is held back for the NUL. An empty text stores just that and returns 1.
    const int stored = wholeCharacters(local, size - 1);
    std::memcpy(bytes, local.constData(), size_t(stored));
    bytes[stored] = '\0';
    return stored + 1;
}

int OPCUAClientDriver::readValue(int index, void *buffer, int length)
{
    addressRecord *record = addressAt(index);
    OpcUaNode *node = resolveNode(record);
    if (!node)
        return 5;
    // The buffer's capacity, kept apart because length goes to the client and afterwards stands
    // for the length of the value.
    const int size = length;
    const int result = record->indexCount
                           ? m_client->OpcUaGetArrayValue(node, record->indexes, record->indexCount, buffer, length)
                           : m_client->OpcUaGetValue(node, buffer, length);
    // The extra 1 covers the terminator, so an empty text still reaches the conversion and puts a
    // NUL into the buffer instead of leaving old bytes there.
    if (result == 0 && node->dataType == OpcUaType_String)
        toPanelString(node, static_cast<char *>(buffer), length + 1, size);
    return result;
}

int OPCUAClientDriver::writeValue(int index, const void *bytes, int length)
{
    addressRecord *record = addressAt(index);
    OpcUaNode *node = resolveNode(record);
    if (!node)
        return 5;
    // Declared out here because bytes points into it until the client call at the end.
    QByteArray text;
    if (node->dataType == OpcUaType_String) {
        const char *chars = static_cast<const char *>(bytes);
        QTextCodec *gbk = UtilsHelper::getTextCodec("GBK");
        // The text ends at its first NUL or at length. A negative length is raised to 0, as it
        // would become a huge size_t.
        const QByteArray local(chars, int(strnlen(chars, size_t(qMax(0, length)))));
        text = (gbk ? gbk->toUnicode(local) : QString::fromLatin1(local)).toUtf8();
        // The terminator counts in the length handed to the client.
        text.append('\0');
        bytes = text.constData();
        length = text.size();
    }
    return record->indexCount
               ? m_client->OpcUaSetArrayValue(node, record->indexes, record->indexCount, bytes, length)
               : m_client->OpcUaSetValue(node, bytes, length);
}

// Remembers the choice before telling the client, so open can subscribe the address again after a
// reconnect even if the client's call fails now. An address without a node returns 5 and is not
// remembered.
int OPCUAClientDriver::setMonitored(int index, bool on)
{
    addressRecord *record = addressAt(index);
    OpcUaNode *node = resolveNode(record);
    if (!node)
        return 5;
    {
        QWriteLocker lock(&m_addressLock);
        if (on)
            monitoredAddresses.insert(index, index);
        else
            monitoredAddresses.remove(index);
    }
    const uint32_t *indexes = record->indexCount ? record->indexes : nullptr;
    return on ? m_client->OpcUaAddMonitNode(node, indexes, record->indexCount)
              : m_client->OpcUaRemoveMonitNode(node, indexes, record->indexCount);
}

// Finds the address by text: indexes 2 and 5 with node id "ns=3;s=Recipe.Values" give
// "[2][5]ns=3;s=Recipe.Values", which must equal the filed text character for character. A message
// for an unknown address, or for one whose node is not resolved yet, is dropped.
int OPCUAClientDriver::DataChangeCallBack(_OpcUaDataChangeMsg message)
{
    QString text;
    for (int i = 0; i < message.indexCount && i < 16; ++i)
        text += QStringLiteral("[%1]").arg(message.index[i]);
    text += QString::fromUtf8(message.nodeId, int(strnlen(message.nodeId, sizeof message.nodeId)));
    // Held until every tag is updated, to keep the record's tag list steady. Nothing called from
    // tag->update may add an address, because the write lock would wait for this same thread.
    QReadLocker lock(&m_addressLock);
    const auto found = m_indexOf.constFind(text);
    if (found == m_indexOf.constEnd())
        return 0;
    const addressRecord *record = addressRecords[size_t(found.value())].get();
    const OpcUaNode *node = record->node;
    if (!node)
        return 0;
    // The server's value in the address's own type: a tag reads its own type's bytes.
    char value[260];
    int length = message.length;
    if (message.dataType == node->dataType || node->dataType == OpcUaType_None) {
        std::memcpy(value, message.value, sizeof message.value);
    } else {
        // The casts carry the type numbers over unchanged, so both enumerations must number the
        // types alike.
        const UaVariant delivered = message.dataType == OpcUaType_String
                                        ? UaVariant::text(UaType::String, std::string(reinterpret_cast<const char *>(
                                                                              message.value),
                                                                          size_t(message.length)))
                                        : UaVariant::scalar(UaType(message.dataType), message.value);
        length = OpcUaValueCodec::storeElement(delivered, 0, node->dataType, value, int(sizeof message.value));
    }
    for (UDRuntime::TagNode *tag : record->tags) {
        char bytes[260];
        // Each tag starts from a fresh copy, because toPanelString converts in place and cuts to
        // that tag's own size.
        std::memcpy(bytes, value, sizeof bytes);
        int size = length;
        if (node->dataType == OpcUaType_String)
            size = toPanelString(node, bytes, length + 1, tag->byteSize());
        UDRuntime::Error ok(0, 0);
        tag->update(CmdOP_Read, &ok, true, bytes, size);
    }
    return 0;
}

// Answers the client's question during a connect: 1 accepts the certificate, 2 refuses it. The
// property is read at each question, so a change takes effect at the next try, unlike the settings
// that open loads once.
int OPCUAClientDriver::ServerCertCallBack(_OpcUaCertificateMsg certificate)
{
    const QString thumbprint = QString::fromStdString(certificate.thumbprint);
    const QString uri = QString::fromStdString(certificate.applicationUri);
    if (m_device->propertyValue("Trust On First Use").toInt() == 1) {
        // Never asked while another certificate is pinned to the server: the
        // client refuses that one without a question.
        log(UD::LogWarning, QStringLiteral("server certificate %1 (%2) trusted on first use: stored, and pinned to "
                                           "the server")
                                .arg(thumbprint, uri));
        // Forgets the last refusal, so that the same certificate is logged again if it is refused
        // later.
        m_lastRefused.clear();
        return 1;
    }
    // The link retries every half second: one line per certificate.
    if (thumbprint != m_lastRefused)
        log(UD::LogWarning, QStringLiteral("server certificate %1 (%2) is not trusted: refused; put it into the trust "
                                           "list, or set \"Trust On First Use\" to 1")
                                .arg(thumbprint, uri));
    m_lastRefused = thumbprint;
    return 2;
}
