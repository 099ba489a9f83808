#include "HMIMetaInfo.h"

#include <QtCore/QReadLocker>
#include <QtCore/QReadWriteLock>
#include <QtCore/QWriteLocker>

namespace {

struct MetaValues
{
    QString projectPath;
    QString projectName = QStringLiteral("default");
    ShortVersionInfo projectVersion;
    QByteArray logMD5;
    int deviceType = 0;
    QString deviceTypeName;
    bool hasPTP = false;
    bool rwRetain = true;
    QSize screenSize { 800, 480 };
    QWidget *mainWidget = nullptr;
    bool indexPacket = false;
    int preReadType = 0;
    bool preReadFinished = false;
    bool tcpLog = false;
};

struct MetaStore
{
    QReadWriteLock lock;
    MetaValues values;
};

MetaStore &store()
{
    static MetaStore s;
    return s;
}

template <typename T>
T readField(T MetaValues::*field)
{
    MetaStore &s = store();
    QReadLocker guard(&s.lock);
    return s.values.*field;
}

template <typename T>
void writeField(T MetaValues::*field, const T &value)
{
    MetaStore &s = store();
    QWriteLocker guard(&s.lock);
    s.values.*field = value;
}

// Model numbers of the board families (from the device identity records).
constexpr int kA40iTypes[] = { 110, 111, 112, 113, 114, 115, 116, 120, 121, 122 };
constexpr int kA40iIotTypes[] = { 120, 121, 122 };
constexpr int kT113Types[] = { 130, 131, 132, 133 };
constexpr int kIotTypes[] = { 120, 121, 122, 132, 133 };

template <size_t N>
bool contains(const int (&types)[N], int type)
{
    for (int t : types) {
        if (t == type)
            return true;
    }
    return false;
}

} // namespace

QString HMIMetaInfo::projectPath() { return readField(&MetaValues::projectPath); }
void HMIMetaInfo::setProjectPath(const QString &path) { writeField(&MetaValues::projectPath, path); }
QString HMIMetaInfo::projectName() { return readField(&MetaValues::projectName); }
void HMIMetaInfo::setProjectName(const QString &name) { writeField(&MetaValues::projectName, name); }
ShortVersionInfo HMIMetaInfo::projectVersion() { return readField(&MetaValues::projectVersion); }
void HMIMetaInfo::setProjectVersion(const ShortVersionInfo &v) { writeField(&MetaValues::projectVersion, v); }
QByteArray HMIMetaInfo::getLogMD5() { return readField(&MetaValues::logMD5); }
void HMIMetaInfo::setLogMD5(const QByteArray &md5) { writeField(&MetaValues::logMD5, md5); }

int HMIMetaInfo::deviceType() { return readField(&MetaValues::deviceType); }
void HMIMetaInfo::setDeviceType(int type) { writeField(&MetaValues::deviceType, type); }
QString HMIMetaInfo::deviceTypeName() { return readField(&MetaValues::deviceTypeName); }
void HMIMetaInfo::setDeviceTypeName(const QString &name) { writeField(&MetaValues::deviceTypeName, name); }
bool HMIMetaInfo::isA40iDeviceType(int type) { return contains(kA40iTypes, type); }
bool HMIMetaInfo::isA40i_iot_DeviceType(int type) { return contains(kA40iIotTypes, type); }
bool HMIMetaInfo::isT113DeviceType(int type) { return contains(kT113Types, type); }
bool HMIMetaInfo::isIotDeviceType(int type) { return contains(kIotTypes, type); }
bool HMIMetaInfo::A40iNewSDKHasPTP() { return readField(&MetaValues::hasPTP); }
void HMIMetaInfo::setA40iNewSDKHasPTP(bool has) { writeField(&MetaValues::hasPTP, has); }
bool HMIMetaInfo::rwRetain() { return readField(&MetaValues::rwRetain); }
void HMIMetaInfo::setRWRetain(bool retain) { writeField(&MetaValues::rwRetain, retain); }

QSize HMIMetaInfo::screenSize() { return readField(&MetaValues::screenSize); }
void HMIMetaInfo::setScreenSize(const QSize &size) { writeField(&MetaValues::screenSize, size); }
QWidget *HMIMetaInfo::mainWidget() { return readField(&MetaValues::mainWidget); }
void HMIMetaInfo::setMainWidget(QWidget *widget) { writeField(&MetaValues::mainWidget, widget); }

bool HMIMetaInfo::isIndexPacket() { return readField(&MetaValues::indexPacket); }
void HMIMetaInfo::setIndexPacket(bool packet) { writeField(&MetaValues::indexPacket, packet); }
int HMIMetaInfo::preReadType() { return readField(&MetaValues::preReadType); }
void HMIMetaInfo::setPreReadType(int type) { writeField(&MetaValues::preReadType, type); }
bool HMIMetaInfo::preReadFinished() { return readField(&MetaValues::preReadFinished); }
void HMIMetaInfo::setPreReadFinished(bool finished) { writeField(&MetaValues::preReadFinished, finished); }
bool HMIMetaInfo::tcpLog() { return readField(&MetaValues::tcpLog); }
void HMIMetaInfo::setTcpLog(bool on) { writeField(&MetaValues::tcpLog, on); }

void HMIMetaInfo::setClean()
{
    MetaStore &s = store();
    QWriteLocker guard(&s.lock);
    s.values = MetaValues();
}
