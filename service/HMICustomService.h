#ifndef HMICUSTOMSERVICE_H
#define HMICUSTOMSERVICE_H

#include "TagDataType.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>

class QWidget;

// Static entry points into the tag-value service and the panel library for
// callers that hold no service pointer. Without a service every operation
// that needs it does nothing and returns 0, false or an empty value.
class HMICustomService
{
public:
    HMICustomService() = delete;

    static QVariant tagValue(int tagId);
    // -1 without a service.
    static int tagDataType(int tagId);
    static int tagLength(int tagId);
    static int setTagValue(int tagId, const QVariant &value);
    // `count` below 1 or above the tag's array count means the whole array.
    static int setArrayTagValue(int tagId, const QList<QVariant> &values, int count);
    static int arrayTagValue(int tagId, QList<QVariant> &values, int count);
    static int beginArrayTagRead(int tagId);
    static bool isArrayTagFinishReading(int tagId);
    static bool isArrayTagFinishWritting(int tagId);
    static void iot_get_connections(QByteArray *out);
    static bool iot_det_all_ip(int ip);
    static void stop_or_start_all_connection(unsigned char action, bool flag);

    static QString deviceTypeName();
    static QSize screenSize();
    static QString projectPath();
    static QWidget *mainWidget();
    static void sleep(int ms);
    static void Beep(bool on);
    static int memoryUsage(bool includeCache);
    static int cpuUsage();

    // Sets the clock; 0 on success, -1 when a field is out of range (nothing
    // is set then) or the clock refused.
    static int setDateTime(int year, int month, int day, int hour, int minute, int second);
    // The supervisor message "setBacklight": its payload (one qint32 level).
    static QByteArray backlightPayload(int level);
    // Sends "setBacklight" to the supervisor; false while the channel is down.
    static bool setBacklight(int level);
    // The panel's data directory, created when missing.
    static QString screenShotsPath();

private:
    static int arrayCount(int tagId, int count);
};

#endif
