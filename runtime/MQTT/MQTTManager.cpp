/*
 * Links the panel's tags to one MQTT broker in both directions. The constructor loads the broker
 * record before the groups, because the start mark in it decides whether groups are kept.
 * initClient() later makes the client, and applyStartTag() stops it, connects it or gives it new
 * settings. Outgoing values run from the tick or a request through buildPayload() to
 * publishGroup(); incoming messages run through the matching subscribers to takeValue().
 * m_startMark gates the status tag and the alarm, so it is set before the client is told to act.
 */
#include "MQTTManager.h"

#include "AlarmManager.h"
#include "HMICustomService.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MQTTPublisherRun.h"
#include "MQTTSubscriberRun.h"
#include "PanelDebug.h"
#include "QMQTTClient.h"
#include "ServerPropertyXml.h"
#include "TagDataType.h"
#include "TagValueConverter.h"

#include <QHostAddress>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

// Reads a group's entries; a failed query leaves the group without any.
QList<MQTTTagEntry> entriesOf(const QString &statement, bool published, const char *where)
{
    QList<MQTTTagEntry> entries;
    QSqlQuery query;
    if (!query.exec(statement)) {
        PANEL_DEBUG << where << query.lastError().text();
        return entries;
    }
    while (query.next()) {
        // Published entries are selected with a leading Id, so Name and TagId sit one column
        // further on; subscription entries get -1 for the id.
        const int column = published ? 1 : 0;
        const MQTTTagEntry entry(published ? query.value(0).toInt() : -1, query.value(column + 1).toInt(),
                                 query.value(column).toString());
        // An entry without a tag is skipped silently, one with an unusable path is logged; the
        // rest of the group still loads.
        if (entry.tagId < 1)
            continue;
        if (!entry.isUsable()) {
            PANEL_DEBUG << where << "entry without a usable path left out:" << entry.name;
            continue;
        }
        entries.append(entry);
    }
    return entries;
}

QVariant tagValueOf(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    // Without a tag or a service the result is an invalid QVariant, which callers read as 0 or as
    // an empty text.
    return tagId > 0 && service ? service->tagValue(tagId) : QVariant();
}

bool holdsWholeNumbers(int dataType)
{
    switch (dataType) {
    case TagType_Int8: case TagType_UInt8: case TagType_Int16: case TagType_UInt16: case TagType_Int32:
    case TagType_UInt32: case TagType_UInt32Kind: case TagType_Bit: case TagType_Int64: case TagType_UInt64:
        return true;
    default:
        return false;
    }
}

// Why a received value cannot go to its tag as it is, before the tag
// service's own range and limit checks; null when it may try. The service
// would cut 12.7 to 12 and a long text to the tag's length: the value is
// refused instead.
const char *shapeRefusal(int tagId, const QVariant &value)
{
    if (value.userType() == QMetaType::QVariantList || value.userType() == QMetaType::QVariantMap)
        return nullptr;   // the service decides what an array tag takes
    HMIService *service = HMIService::getHMIService();
    // Without a service the type is TagType_None, which passes both checks below and leaves the
    // decision to the write.
    const int type = service ? int(service->tagDataType(tagId)) : TagType_None;
    if (holdsWholeNumbers(type)) {
        bool number = false;
        const double d = value.toDouble(&number);
        if (!number || !std::isfinite(d))
            return "not a number";
        // 12.0 passes, 12.7 does not.
        if (d != std::trunc(d))
            return "not a whole number";
    } else if (type == TagType_String || type == TagType_WString) {
        const QString text = value.toString();
        // A text that fitText() would alter does not fit; comparing the result avoids a second
        // copy of the length rules.
        if (TagValueConverter::fitText(text, type, service->tagLength(tagId)) != text)
            return "longer than the tag holds";
    }
    return nullptr;
}

} // namespace

MQTTManager::MQTTManager(QObject *parent)
    : QObject(parent)
{
    // Signals carrying these types can cross threads only once the types are registered, since
    // queued calls store copies of their arguments.
    qRegisterMetaType<QMQTT::Message>();
    qRegisterMetaType<QMQTT::ClientError>();
    // Must come first: initProperty() drops all groups while m_startMark is -1.
    initServerProperty();
    initProperty();
}

MQTTManager::~MQTTManager()
{
    // The client goes before the groups, so that none of its signals can reach a deleted
    // subscriber. If the worker thread has released it already, this does nothing.
    releaseClient();
    qDeleteAll(m_subscribers);
    qDeleteAll(m_publishers);
}

// ---- loading (GUI thread, default connection) ------------------------------------------------

void MQTTManager::initServerProperty()
{
    m_property = MQTTServerProperty();
    // Stays -1, meaning not configured, when the query fails or the record is missing.
    m_property.startMark = -1;
    QSqlQuery query;
    if (!query.exec(QStringLiteral("select topic from PublishList where Id = -1"))) {
        PANEL_DEBUG << "initServerProperty" << query.lastError().text();
    } else if (query.next()) {
        getServerPropertyFromXML(query.value(0).toString(), m_property);
    }
    m_property.resolveTagIds();
    m_startMark = m_property.startMark;
}

void MQTTManager::initProperty()
{
    initPublishers();
    initSubscribers();
}

void MQTTManager::initPublishers()
{
    QSqlQuery query;
    // The row with Id -1 holds the broker settings, so groups start at 0. The columns are read by
    // position below and depend on the table's column order.
    if (!query.exec(QStringLiteral("select * from PublishList where Id > -1"))) {
        PANEL_DEBUG << "initProperty" << query.lastError().text();
        return;
    }
    while (query.next()) {
        const int id = query.value(0).toInt();
        const QList<MQTTTagEntry> entries =
            entriesOf(QStringLiteral("select Id,Name,TagId from PublishEntry where ParentId = %1").arg(id), true,
                      "initProperty");
        if (m_startMark == -1 || entries.isEmpty())
            continue;
        // A repeated id replaces the earlier group; take() returns null for a new id, and deleting
        // null is harmless.
        delete m_publishers.take(id);
        m_publishers.insert(id, new MQTTPublisherRun(id, query.value(3).toInt(), query.value(4).toInt(),
                                                     query.value(6).toInt(), query.value(5).toInt() != 0,
                                                     query.value(2).toString(), entries));
    }
}

void MQTTManager::initSubscribers()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("select * from SubscribeList where Id > -1"))) {
        PANEL_DEBUG << "initProperty" << query.lastError().text();
        return;
    }
    while (query.next()) {
        const int id = query.value(0).toInt();
        const QList<MQTTTagEntry> entries =
            entriesOf(QStringLiteral("select Name,TagId from SubscribeEntry where ParentId = %1").arg(id), false,
                      "initProperty");
        if (m_startMark == -1 || entries.isEmpty())
            continue;
        m_subscribers.append(new MQTTSubscriberRun(id, query.value(3).toInt(), query.value(2).toString(), entries));
    }
}

// ---- the client (worker thread) --------------------------------------------------------------

void MQTTManager::initClient()
{
    const MQTTServerProperty &p = m_property;
    // Either check turns TLS on, and each one adds its own files from the project's crt folder.
    if (p.serverCACheck || p.clientCACheck) {
        const QString folder = HMIMetaInfo::projectPath() + QStringLiteral("/crt/");
        QMQTT::Client::Tls tls;
        tls.enabled = true;
        tls.serverCheck = p.serverCACheck != 0;
        if (tls.serverCheck)
            tls.caFile = folder + QStringLiteral("ca.crt");
        if (p.clientCACheck) {
            tls.certFile = folder + QStringLiteral("client.crt");
            tls.keyFile = folder + QStringLiteral("client.key");
        }
        // The empty host and the port are provisional: applySettings() sets both before the first
        // connection. As a child of the manager, the client has to be created in the manager's
        // thread.
        m_client = new QMQTT::Client(QString(), 1883, tls, this);
    } else {
        m_client = new QMQTT::Client(QHostAddress::LocalHost, 1883, this);
    }
    connect(m_client, &QMQTT::Client::connected, this, &MQTTManager::slot_onConnectHost);
    connect(m_client, &QMQTT::Client::disconnected, this, &MQTTManager::slot_onDisconnectedHost);
    connect(m_client, &QMQTT::Client::error, this, &MQTTManager::slot_clientError);
    connect(m_client, &QMQTT::Client::received, this, &MQTTManager::slot_onReceived);
    if (m_startMark != -1)
        applyStartTag(true);
}

void MQTTManager::releaseClient()
{
    if (!m_client)
        return;
    // Cuts the signals first, otherwise closing the link during deletion could still call the
    // slots here and write the status tag.
    m_client->disconnect(this);
    delete m_client;
    m_client = nullptr;
}

void MQTTManager::slot_usingStatusTagChanged()
{
    applyStartTag(false);
}

void MQTTManager::applyStartTag(bool first)
{
    // A start tag that reads the record's mark when the link is first set up
    // starts (or stops) it all the same: only a later update that changes
    // nothing is ignored.
    if (m_property.startMarkTagId > 0) {
        const int value = tagValueOf(m_property.startMarkTagId).toInt();
        // An update that repeats the mark is dropped, except for 2, which applies the settings
        // again each time: 1 after 1 returns, 2 after 2 goes on.
        if (!first && value == m_startMark && value != 2)
            return;
        // Stored even without a client, so that outcomeOf() and the event slots see the latest
        // mark.
        m_startMark = value;
    }
    if (!m_client)
        return;
    if (m_startMark == 0) {
        // Automatic reconnection is switched off before the link is closed, or the client could
        // open it again. As m_startMark is already 0, slot_onDisconnectedHost() leaves the 0
        // written here alone.
        m_client->setAutoReconnect(false);
        m_client->disconnectFromHost();
        writeTag(m_property.statusTagId, 0);
        return;
    }
    // A connected client keeps its link; the settings count from its next connection.
    if (m_client->isConnectedToHost()) {
        applySettings();
        return;
    }
    // Refused settings count as a failed link: slot_clientError() sets the error tag and raises
    // the alarm, then the status tag turns to 2.
    if (!applySettings()) {
        m_client->disconnectFromHost();
        slot_clientError(QMQTT::MqttSettingsRefusedError);
        writeTag(m_property.statusTagId, 2);
        return;
    }
    {
        // The reconnect and keep-alive values are in place before connecting, so the first
        // connection uses them too.
        m_client->setAutoReconnect(m_property.autoConnect != 0);
        m_client->setAutoReconnectInterval(m_property.idleTime);
        m_client->setKeepAlive(m_property.heartCycle);
        m_client->connectToHost();
    }
}

bool MQTTManager::applySettings()
{
    MQTTServerProperty &p = m_property;
    // A verify tag takes precedence over the mark from the record and is read again on each call.
    if (p.verifyTagId > 0)
        p.verifyMark = tagValueOf(p.verifyTagId).toInt();
    // Stored before the checks, so that a refusal names the host and port that were tried.
    m_hostText = settingText(p.ipValueMode, p.ipTagId, p.ipValue);
    m_portText = settingText(p.portValueMode, p.portTagId, p.portValue);
    const QString clientId = settingText(p.registrationValueMode, p.registrationTagId, p.registrationValue);
    const QString username = settingText(p.usernameValueMode, p.usernameTagId, p.usernameValue);
    const QString password = settingText(p.passwordValueMode, p.passwordTagId, p.passwordValue);
    const bool tls = m_client->isEncrypted();

    // A port beyond 16 bits is refused, not cut to its low bits; credentials
    // go only over TLS, where the broker's certificate is checked.
    bool ok = false;
    // Surrounding blanks are allowed, as a tag's text may carry them. 70000 is refused below;
    // quint16 would have turned it into 4464.
    const uint port = m_portText.trimmed().toUInt(&ok);
    const char *refusal = nullptr;
    if (!ok || port == 0 || port > 65535)
        refusal = "the port is no number from 1 to 65535";
    else if (p.verifyMark && username.isEmpty())
        refusal = "the verify mark is on without a user name";
    else if (p.verifyMark && !tls)
        refusal = "a user name and password are sent only over TLS";
    if (refusal) {
        PANEL_DEBUG << "MQTT settings refused for" << linkName() << ":" << refusal;
        return false;
    }

    // A plain address is set directly and the host name cleared, so that an earlier name does not
    // linger. Over TLS even an address goes in as a host name, the text a certificate is matched
    // against.
    const QHostAddress address(m_hostText);
    if (!address.isNull() && !tls) {
        m_client->setHostName(QString());
        m_client->setHost(address);
    } else {
        m_client->setHostName(m_hostText);
    }
    m_client->setPort(quint16(port));
    m_client->setClientId(clientId);
    // Under a client id the broker keeps the panel's subscriptions and the
    // messages sent to them while the link is down.
    m_client->setCleanSession(clientId.isEmpty());
    // With the mark off both are emptied, which removes credentials from an earlier call.
    m_client->setUsername(p.verifyMark ? username : QString());
    m_client->setPassword(p.verifyMark ? password.toUtf8() : QByteArray());
    return true;
}

QString MQTTManager::settingText(int mode, int tagId, const QString &value) const
{
    // Any mode other than the tag mode uses the configured text; a tag id below 1 in tag mode
    // gives an empty text.
    if (mode != ServerPropertyXml::kTagValueMode)
        return value;
    return tagValueOf(tagId).toString();
}

// ---- publishing ------------------------------------------------------------------------------

void MQTTManager::slot_publish(int id, bool isPublisherAlltags)
{
    MQTTPublisherRun *publisher = m_publishers.value(id);
    if (!publisher)
        return;
    // Determined before the payload is built, because a stopped link must leave the publisher's
    // marks untouched.
    const PublishOutcome outcome = outcomeOf(*publisher);
    if (outcome == Stopped) {
        // Nothing goes out of a stopped link, and the marks stay for a
        // request once it runs.
        PANEL_DEBUG << "MQTT: group" << id << "not published: the link is stopped";
    } else {
        publisher->buildPayload(isPublisherAlltags);
        publishGroup(publisher);
        if (outcome != Published)
            PANEL_DEBUG << "MQTT: group" << id << "requested while" << linkName() << "is not connected:"
                        << (outcome == Waiting ? "it waits for the connection" : "not sent (QoS 0)");
    }
    // Sent for the three outcomes that did not publish at once; an unknown group id has returned
    // above without an answer.
    if (outcome != Published)
        emit publishAnswered(id, outcome);
}

MQTTManager::PublishOutcome MQTTManager::outcomeOf(const MQTTPublisherRun &publisher) const
{
    // Groups exist only when MQTT is configured: a start mark of -1 then came
    // from the start tag, which starts the link like any value but 0.
    if (!m_client || m_startMark == 0)
        return Stopped;
    if (m_client->isConnectedToHost())
        return Published;
    // The client keeps QoS 1 and 2 messages for the connection it is after.
    return m_client->isConnectionWanted() && publisher.qos() > 0 ? Waiting : NotSent;
}

void MQTTManager::slot_addPublisherTag(int publisherId, int publishTagId)
{
    if (MQTTPublisherRun *publisher = m_publishers.value(publisherId))
        publisher->addPublishTag(publishTagId);
}

void MQTTManager::slot_timeout()
{
    for (MQTTPublisherRun *publisher : qAsConst(m_publishers)) {
        // Each call counts as kTickMs of elapsed time, so the timer behind this slot has to fire
        // at that interval for the groups' periods to hold.
        if (publisher->advance(kTickMs)) {
            publisher->buildPayload(true);
            publishGroup(publisher);
        }
    }
}

void MQTTManager::publishGroup(MQTTPublisherRun *publisher)
{
    // There is no client before initClient() or after releaseClient(); the payload is then
    // dropped.
    if (m_client)
        m_client->publish(*publisher);
}

// ---- the client's events ---------------------------------------------------------------------

void MQTTManager::slot_onConnectHost()
{
    // Runs on each connection, so the subscriptions are also renewed after a reconnect.
    for (MQTTSubscriberRun *subscriber : qAsConst(m_subscribers))
        m_client->subscribe(subscriber->topicFilter(), quint8(subscriber->qos()));
    writeTag(m_property.errorTagId, 0);
    // Cleared together with the error tag, because the flag stands for a refusal that the tag
    // still shows.
    m_valueRefused = false;
    // A connection that completes after a stop leaves the status at 0.
    if (m_startMark != 0)
        writeTag(m_property.statusTagId, 1);
    m_linkAlarm.up(linkName());
    PANEL_DEBUG << "MQTT connected to" << linkName();
}

void MQTTManager::slot_onDisconnectedHost()
{
    // After a deliberate stop the status stays 0 instead of turning to 2.
    if (m_startMark != 0)
        writeTag(m_property.statusTagId, 2);
}

void MQTTManager::slot_onReceived(const QMQTT::Message &message)
{
    // Counted over all groups, since one message can match several filters. Three values with one
    // refused give taken 2 and refused 1, and the message counts as refused.
    int taken = 0;
    int refused = 0;
    const MQTTTagWriter write = [&](int tagId, const QVariant &value) {
        ++(takeValue(tagId, value, message.topic()) ? taken : refused);
    };
    for (MQTTSubscriberRun *subscriber : qAsConst(m_subscribers)) {
        if (subscriber->topicMatches(message.topic()))
            subscriber->receivePayload(message.payload(), write);
    }
    // The error tag says a value was refused until a message is taken whole.
    if (refused) {
        m_valueRefused = true;
        writeTag(m_property.errorTagId, QMQTT::MqttValueRefusedError);
    } else if (taken && m_valueRefused) {
        // Only a refusal noted by this slot is cleared here, so an error reported by the client
        // stays in the tag. A message that yields no values changes nothing.
        m_valueRefused = false;
        writeTag(m_property.errorTagId, 0);
    }
}

bool MQTTManager::takeValue(int tagId, const QVariant &value, const QString &topic)
{
    const char *refusal = shapeRefusal(tagId, value);
    // The shape is checked first, so a value that would be cut never reaches the write; a result
    // of 0 from setTagValue() counts as a refusal.
    if (!refusal && HMICustomService::setTagValue(tagId, value) != 0) {
        // Forgetting the tag lets its next refusal be logged again.
        m_refusedTags.remove(tagId);
        return true;
    }
    // One line per tag until it takes a value keeps a fast sender from flooding the log; the value
    // is cut to 64 characters there.
    if (!m_refusedTags.contains(tagId)) {
        m_refusedTags.insert(tagId);
        HMIService *service = HMIService::getHMIService();
        // A warning: the runtime's default log level keeps it.
        PANEL_WARNING << "MQTT: value" << TagValueConverter::valueText(value).left(64) << "from" << topic
                      << "refused by tag" << tagId << (service ? service->tagNodeName(tagId) : QString()) << ":"
                      << (refusal ? refusal : "beyond its range or limits, or its write failed");
    }
    return false;
}

void MQTTManager::slot_clientError(QMQTT::ClientError error)
{
    writeTag(m_property.errorTagId, int(error));
    // The error tag follows each error, but the alarm is raised once per outage, so repeated
    // failed attempts add none until up() has ended it.
    if (m_startMark != 0 && m_startMark != -1 && !m_linkAlarm.isDown()) {
        m_linkAlarm.down(linkName(), int(error));
        PANEL_DEBUG << "MQTT link to" << linkName() << "down, error" << int(error);
    }
}

void MQTTManager::writeTag(int tagId, int value) const
{
    // Status and error tags are optional: an id of 0 or less means there is nothing to write.
    if (tagId > 0)
        HMICustomService::setTagValue(tagId, value);
}

QString MQTTManager::linkName() const
{
    // Uses the texts from the latest applySettings() call, including one that was refused; before
    // the first call both are empty.
    return QStringLiteral("MQTT %1:%2").arg(m_hostText, m_portText);
}
