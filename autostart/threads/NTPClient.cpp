#include "NTPClient.h"

#include "NetClientDriver.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeSettings.h"
#include "TLoger.h"
#include "UtilsHelper.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QHostInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kDefaultServer = QStringLiteral("192.168.1.100");
constexpr quint16 kNtpPort = 123;
constexpr qint64 kSeconds1900To1970 = 2208988800LL;
constexpr int kIdleSleepMs = 500;
constexpr int kAfterAnswerSleepMs = 2000;
const char kTextForm[] = "yyyy-MM-dd hh:mm:ss";

quint16 serverPort()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("PANEL_NTP_PORT").toUInt(&ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : kNtpPort;
}

void logLine(int level, const char *text)
{
    if (TLoger *logger = PanelAutostartMetaDate::logger())
        logger->log(level, "%s", text);
}

// The zone text of "/etc/timezone" ("export TZ='UTC+08:00'"): what stands
// between the last "TZ='" and the next quote, blanks removed.
QString boardZoneText()
{
    // Read at every pass (the settings page may have changed the zone), with
    // plain calls: opening a QFile cost more than the exchange itself.
    const QByteArray path = UtilsHelper::boardPathLocal8Bit(QStringLiteral("/etc/timezone"));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    char bytes[256];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    QString text = QString::fromLatin1(bytes, n > 0 ? int(n) : 0);
    const int start = text.lastIndexOf(QLatin1String("TZ='"));
    if (start >= 0) {
        text = text.mid(start + 4);
        text = text.left(text.indexOf(QLatin1Char('\'')));
    }
    return text.remove(QLatin1Char(' ')).trimmed();
}

} // namespace

NTPClient::NTPClient(QObject *parent)
    : QThread(parent)
    , m_link(std::make_unique<NetClientDriver>())
    , m_cycleTimer(new QTimer(this))
    , m_settingsTimer(new QTimer(this))
{
    connect(m_cycleTimer, &QTimer::timeout, this, &NTPClient::slot_timeOut);
    connect(m_settingsTimer, &QTimer::timeout, this, &NTPClient::slot_readSettings);
    m_settingsTimer->setInterval(1000);
    readSettings(true);
    configureLink();
    if (m_enabled) {
        restartCycle();
        if (m_syncAtStart)
            QTimer::singleShot(kFirstReadDelayMs, this, &NTPClient::slot_firstRead);
        startThread();
    }
    m_settingsTimer->start();
    logLine(1, "NTPClient");
}

NTPClient::~NTPClient()
{
    stopThread();
    QMutexLocker lock(&m_exchangeMutex);
    m_link->close();
}

const QRegularExpression &NTPClient::serverPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)"
        "|(((?!-)[A-Za-z0-9-]{1,63}(?!-)\\.){1,4}[A-Za-z]{2,6})\\b)\\z"));
    return pattern;
}

QString NTPClient::acceptedServer(const QString &text)
{
    return serverPattern().match(text).hasMatch() ? text : kDefaultServer;
}

void NTPClient::readSettings(bool starting)
{
    const bool enabled = RuntimeSettings::getValue("NTP/Enable").toBool();
    m_syncAtStart = RuntimeSettings::getValue("NTP/RunTimeEnable").toBool();
    const QString server = acceptedServer(RuntimeSettings::getValue("NTP/ServerAdress").toString());
    const int cycleMs = qBound(5, RuntimeSettings::getValue("NTP/Cycle").toInt(), 86400) * 1000;
    if (starting) {
        m_enabled = enabled;
        m_server = server;
        m_cycleMs = cycleMs;
        return;
    }
    if (server != m_server) {
        m_server = server;
        configureLink();
    }
    if (cycleMs != m_cycleMs) {
        m_cycleMs = cycleMs;
        m_cycleTimer->stop();
        m_cycleTimer->start(m_cycleMs);
    }
    if (enabled != m_enabled) {
        m_enabled = enabled;
        if (m_enabled) {
            configureLink();
            restartCycle();
            startThread();
        } else {
            m_cycleTimer->stop();
            stopThread();
        }
    }
}

void NTPClient::slot_readSettings()
{
    readSettings(false);
}

// The worker opens the link anew before its next exchange: the GUI thread
// never waits for a running read.
void NTPClient::configureLink()
{
    QMutexLocker lock(&m_mutex);
    m_linkServer = m_server;
    m_linkStale = true;
}

void NTPClient::restartCycle()
{
    m_cycleTimer->start(m_cycleMs);
    QMutexLocker lock(&m_mutex);
    m_linkStale = true;
}

void NTPClient::slot_timeOut()
{
    QMutexLocker lock(&m_mutex);
    m_requestDue = true;
}

void NTPClient::slot_firstRead()
{
    restartCycle();
    if (m_syncAtStart)
        slot_timeOut();
}

void NTPClient::startThread()
{
    if (isRunning())
        return;
    m_running = true;
    start(QThread::InheritPriority);
}

void NTPClient::stopThread()
{
    if (!isRunning() && !m_running)
        return;
    m_running = false;
    quit();
    wait();
}

void NTPClient::run()
{
    while (m_running) {
        bool due = false;
        {
            QMutexLocker lock(&m_mutex);
            due = m_requestDue;
            m_requestDue = false;
        }
        // A failed pass brings no retry: the next cycle asks again.
        UtilsHelper::sleep(due && exchange() ? kAfterAnswerSleepMs : kIdleSleepMs);
    }
}

bool NTPClient::runOnePass()
{
    return exchange();
}

// Called with the exchange lock held: (re)opens the link to the server the
// settings name, resolved here, off the GUI thread.
bool NTPClient::openLink()
{
    QString server;
    bool stale = false;
    {
        QMutexLocker lock(&m_mutex);
        server = m_linkServer;
        stale = m_linkStale;
        m_linkStale = false;
    }
    if (!stale && m_link->isOpen())
        return true;
    m_link->close();
    QHostAddress address(server);
    if (address.isNull()) {
        const QHostInfo info = QHostInfo::fromName(server);
        for (const QHostAddress &candidate : info.addresses()) {
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                address = candidate;
                break;
            }
        }
    }
    if (address.isNull())
        return false;
    if (!UtilsHelper::panelRoot().isEmpty() && !address.isLoopback()) {
        // A PC running the panel's programs never sets its clock from, nor
        // sends to, a panel network's server.
        logLine(1, "NTPClient: a host build asks loopback servers only");
        return false;
    }
    m_link->config(serverPort(), address.toString().toLatin1().constData(), kReadTimeoutMs, -1, NetGlobal::UDP);
    return m_link->open();
}

bool NTPClient::exchange()
{
    QMutexLocker lock(&m_exchangeMutex);
    if (!openLink())
        return false;
    const QByteArray request = makeRequest(QDateTime::currentMSecsSinceEpoch());
    if (m_link->write(request.constData(), request.size()) <= 0)
        return false;
    char buffer[512];
    const int n = m_link->read(buffer, int(sizeof buffer));
    if (n < 1)
        return false;
    const qint64 seconds = answerSeconds(QByteArray(buffer, n), request);
    if (seconds < 0)
        return false;
    QDateTime panelTime = toPanelTime(seconds);
    if (panelTime.toString(QLatin1String(kTextForm))
        != UtilsHelper::getCurrentDateTime().toString(QLatin1String(kTextForm)))
        UtilsHelper::SetDateTime(panelTime);
    return true;
}

QByteArray NTPClient::makeRequest(qint64 unixMs)
{
    // Filled in a plain array: an optimising compiler cannot see the size of
    // a QByteArray's buffer and flags the writes at its end.
    uchar bytes[kRequestBytes] = {};
    bytes[0] = 0x1B;   // no leap warning, version 3, client
    bytes[2] = 4;      // poll interval 16 s
    bytes[3] = 0xFA;   // precision 2^-6 s
    bytes[5] = 1;      // root delay 1 s
    bytes[9] = 1;      // root dispersion 1 s
    qToBigEndian(quint32(quint64(unixMs / 1000 + kSeconds1900To1970)), bytes + 40);
    qToBigEndian(QRandomGenerator::system()->generate(), bytes + 44);
    return QByteArray(reinterpret_cast<const char *>(bytes), kRequestBytes);
}

qint64 NTPClient::answerSeconds(const QByteArray &answer, const QByteArray &request)
{
    if (answer.size() < kRequestBytes || request.size() < kRequestBytes)
        return -1;
    const uchar *bytes = reinterpret_cast<const uchar *>(answer.constData());
    const int leap = bytes[0] >> 6;
    const int mode = bytes[0] & 7;
    const int stratum = bytes[1];
    if (leap == 3 || mode != 4 || stratum < 1 || stratum > 15)
        return -1;
    if (answer.mid(24, 8) != request.mid(40, 8))
        return -1;
    if (answer.mid(40, 8) == QByteArray(8, '\0'))
        return -1;
    const quint32 seconds = qFromBigEndian<quint32>(bytes + 40);
    // Era 0 counts from 1900 while the top bit is set; times with it clear
    // belong to the era that began in February 2036.
    const qint64 since1900 = (seconds & 0x80000000u) ? qint64(seconds) : qint64(seconds) + (Q_INT64_C(1) << 32);
    return since1900 - kSeconds1900To1970;
}

QDateTime NTPClient::toPanelTime(qint64 utcSeconds)
{
    // UTC arithmetic throughout: the zone is counted once, whatever TZ holds.
    return QDateTime::fromSecsSinceEpoch(utcSeconds + UtilsHelper::zoneOffsetSeconds(boardZoneText()), Qt::UTC);
}
