/*
 * Forwards static calls to whichever HMIService is current at that moment and keeps no pointer
 * between calls. Array reads and writes first settle their element count through arrayCount, while
 * an array read that should not block is begun with beginArrayTagRead and then polled with
 * isArrayTagFinishReading. Panel facts, clock and load figures come from HMIMetaInfo and
 * UtilsHelper without touching the service, and the backlight level leaves as a message on the
 * TcpClient channel.
 */
#include "HMICustomService.h"

#include "TcpClient.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "StreamVersion.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>

namespace {

// The same operation number HMIService::readTagSync uses, though the request built here does not
// wait.
constexpr int ArrayReadOp = 103;

} // namespace

QVariant HMICustomService::tagValue(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    return service ? service->tagValue(tagId) : QVariant();
}

int HMICustomService::tagDataType(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    return service ? int(service->tagDataType(tagId)) : -1;
}

int HMICustomService::tagLength(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    return service ? service->tagLength(tagId) : 0;
}

int HMICustomService::setTagValue(int tagId, const QVariant &value)
{
    HMIService *service = HMIService::getHMIService();
    // With the default body in HMIService this is a waiting write at priority 0 with the limit
    // check on, neither forced online nor device-only.
    return service ? service->setTagValue(tagId, value, 0, 0, true, true, 0, false) : 0;
}

// The pointer is used untested, so callers must have found a service first. For a tag of 10
// elements, counts of -1, 0 and 11 all give 10, and 4 gives 4.
int HMICustomService::arrayCount(int tagId, int count)
{
    const int whole = HMIService::getHMIService()->tagArrayNum(tagId);
    return count < 1 || count > whole ? whole : count;
}

int HMICustomService::setArrayTagValue(int tagId, const QList<QVariant> &values, int count)
{
    HMIService *service = HMIService::getHMIService();
    return service ? service->setArrayTagValue(tagId, values, arrayCount(tagId, count), false, false) : 0;
}

int HMICustomService::arrayTagValue(int tagId, QList<QVariant> &values, int count)
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return 0;
    const int n = arrayCount(tagId, count);
    const int result = service->arrayTagValue(tagId, values);
    // The surplus is cut off the end: of 10 elements with a count of 4, the first four stay. A
    // shorter list is not padded, and the result returned is the service's own, not the trimmed
    // size.
    while (values.size() > n)
        values.removeLast();
    return result;
}

int HMICustomService::beginArrayTagRead(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return 0;
    ReadInfo info;
    info.op = ArrayReadOp;
    info.priority = 1;
    info.wait = false;
    return service->requestTagRead(tagId, info);
}

bool HMICustomService::isArrayTagFinishReading(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    return service && service->isArrayTagFinishReading(tagId);
}

bool HMICustomService::isArrayTagFinishWritting(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    return service && service->isArrayTagFinishWritting(tagId);
}

void HMICustomService::iot_get_connections(QByteArray *out)
{
    if (HMIService *service = HMIService::getHMIService())
        service->iot_get_connections(out);
}

bool HMICustomService::iot_det_all_ip(int ip)
{
    HMIService *service = HMIService::getHMIService();
    return service && service->iot_det_all_ip(ip);
}

void HMICustomService::stop_or_start_all_connection(unsigned char action, bool flag)
{
    if (HMIService *service = HMIService::getHMIService())
        service->stop_or_start_all_connection(action, flag);
}

QString HMICustomService::deviceTypeName()
{
    return HMIMetaInfo::deviceTypeName();
}

QSize HMICustomService::screenSize()
{
    return HMIMetaInfo::screenSize();
}

QString HMICustomService::projectPath()
{
    return HMIMetaInfo::projectPath();
}

QWidget *HMICustomService::mainWidget()
{
    return HMIMetaInfo::mainWidget();
}

void HMICustomService::sleep(int ms)
{
    UtilsHelper::sleep(ms);
}

void HMICustomService::Beep(bool on)
{
    UtilsHelper::Beep(on);
}

int HMICustomService::memoryUsage(bool includeCache)
{
    return UtilsHelper::memoryUsage(includeCache);
}

int HMICustomService::cpuUsage()
{
    return UtilsHelper::cpuUsage();
}

int HMICustomService::setDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // A field out of range is refused rather than turned into 0: month 0
    // would hand the clock an invalid date.
    const QDate date(year, month, day);
    // Hour 24 or 30 February yields an invalid object, which the next test catches before the
    // clock is touched.
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return -1;
    QDateTime dateTime(date, time);
    return UtilsHelper::SetDateTime(dateTime);
}

QByteArray HMICustomService::backlightPayload(int level)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // Set before the first write because it governs how the stream encodes; the cast then fixes
    // the level at four bytes.
    setProjectStreamVersion(out);
    out << qint32(level);
    return payload;
}

bool HMICustomService::setBacklight(int level)
{
    // The supervisor owns the backlight: it clamps the level and answers
    // "BlackLightChange".
    TcpClient *channel = TcpClient::instance();
    if (!channel->isConnected())
        return false;
    channel->sendMessage(QStringLiteral("setBacklight"), backlightPayload(level));
    return true;
}

QString HMICustomService::screenShotsPath()
{
    QList<UtilsHelper::RemovableDev> devices;
    UtilsHelper::getRemovableDevPath(devices);
    const QString path = UtilsHelper::HMIFunctionPath(7);
    // Qt takes an empty QDir path as the current directory, so an empty result is passed back as
    // it is. mkpath also creates missing parents.
    if (!path.isEmpty() && !QDir(path).exists())
        QDir().mkpath(path);
    return path;
}
