/*
 * Provides the common part of the tag service: one process-wide instance that finds tags by id and
 * leaves limits, alarms, logging and text formatting to helper objects. What the helpers report
 * comes back through the handle methods and leaves as Qt signals, which connectMainWindow ties to
 * the main window. createHMIService or adoptHMIService publishes the instance, stop winds down its
 * threads and connections and saves retained tags, and setClean deletes it. Logging may already be
 * torn down and alarms not yet loaded, so calls into either test for that and then do nothing or
 * return an empty result.
 */
#include "HMIService.h"

#include "AlarmEvaluator.h"
#include "AbstractConnection.h"
#include "CommInterFace.h"
#include "ComPortInfo.h"
#include "ConnRecord.h"
#include "HMIServiceValueSource.h"
#include "DataLogThread.h"
#include "LoggingFront.h"
#include "PanelRuntimeService.h"
#include "ServiceErrorTexts.h"
#include "StreamVersion.h"
#include "TagLimits.h"
#include "TagNode.h"
#include "TagScaling.h"
#include "TagTextResolver.h"
#include "TagValueConverter.h"

#include <QDataStream>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QtEndian>

// Atomic because threads look the service up while another may replace it. Replacement goes
// through exchange, so an old pointer reaches one deleter only.
std::atomic<HMIService *> HMIService::s_instance{ nullptr };

namespace {

constexpr int SerialBlockBase = 9197;   // word address of COM1's block
// Blocks start twelve addresses apart but only six words are written to each: COM1 fills 9197 to
// 9202, and the next block starts at 9209.
constexpr int SerialBlockStep = 12;
constexpr int SerialBlockWords = 6;

} // namespace

// m_limits takes a reference to the object m_source owns, so m_source has to be declared before it
// in the class: members are initialised in declaration order, not in the order of this list.
HMIService::HMIService(const QString &projectPath, QObject *mainWindow, QObject *alarmManager,
                       const QList<int> &alwaysActiveTagIds, const QHash<int, QList<int>> &screenTags)
    : m_alwaysActiveTagIds(alwaysActiveTagIds),
      m_source(new HMIServiceValueSource(*this)),
      m_limits(new TagLimits(m_tagTable, *m_source)),
      m_screenTags(screenTags),
      m_logging(new LoggingFront(this, [this](int tagId) { return tagNodeOrNull(tagId); })),
      m_alarmManager(alarmManager),
      m_mainWindow(mainWindow),
      m_projectPath(projectPath)
{
    // The callback holds a bare this, so the logging front must not outlive the service; the
    // destructor drops it first.
    m_logging->setSystemAlarmSink([this](int id, const QString &connectName, const QString &content) {
        handleSystemAlarm(id, connectName, content);
    });
    connectMainWindow();
}

// Stricter than tagNode: a node whose id is negative or differs from the one asked for counts as
// no tag. The logging front looks its tags up through this.
UDRuntime::TagNode *HMIService::tagNodeOrNull(int tagId)
{
    UDRuntime::TagNode *node = tagNode(tagId);
    return node && node->id >= 0 && node->id == tagId ? node : nullptr;
}

HMIService::~HMIService()
{
    // Logging goes first, while the members its callbacks reach are still alive.
    deleteLogTables();
    HMIService *self = this;
    // Clears the pointer only if it still names this object. When createHMIService or setClean
    // deletes the service the pointer is already null, and a successor published meanwhile must
    // stay.
    s_instance.compare_exchange_strong(self, nullptr);
}

void HMIService::connectMainWindow()
{
    if (!m_mainWindow)
        return;
    // The window is known only as a QObject, so signals and slots are matched by their text at run
    // time: a renamed slot still compiles but no longer connects. Qt reduces const int & to int,
    // which is why the two spellings match.
    QObject *w = m_mainWindow;
    connect(w, SIGNAL(setBindPagesOfPageId(const int &, const QVector<int> &)), this,
            SLOT(slot_setBindPagesOfPageId(int, QVector<int>)));
    connect(w, SIGNAL(screenChanged(int, bool)), this, SLOT(slot_activateScreen(int, bool)));
    // Queued, so the popup slots run from the event loop after the window code that emitted the
    // signal has returned.
    connect(w, SIGNAL(popupAboutToShow(int, bool)), this, SLOT(slot_popupAboutToShow(int, bool)),
            Qt::QueuedConnection);
    connect(w, SIGNAL(popupAboutToHide(int, bool)), this, SLOT(slot_popupAboutToHide(int, bool)),
            Qt::QueuedConnection);
    connect(this, SIGNAL(systemAlarmActivated(int, QString, QString)), w,
            SLOT(slot_systemAlarmActivated(int, const QString &, const QString &)));
    connect(this, SIGNAL(alarmStateChanged(int, int)), w, SLOT(slot_alarmStateChanged(int, int)));
    connect(this, SIGNAL(tagValueChanged(int, int, QVariant, QByteArray)), w,
            SLOT(slot_tagValueChanged(int, int, const QVariant, const QByteArray)));
    connect(this, SIGNAL(tagErrorType(int, int)), w, SLOT(slot_tagErrorType(int, int)));
    connect(this, SIGNAL(arrayTagValueChanged(int, QVariant, bool)), w,
            SLOT(slot_arrayTagValueChanged(int, const QVariant, bool)));
}

// ---- singleton --------------------------------------------------------------

void HMIService::createHMIService(bool attach, const QString &projectPath, QObject *mainWindow,
                                  QObject *alarmManager, const QList<int> &alwaysActiveTagIds,
                                  const QHash<int, QList<int>> &screenTags)
{
    // Attaching keeps the present service and only runs init on it, or does nothing when there is
    // none. Otherwise the old service is fully destroyed before the new one is built, so the two
    // never compete for the same connections or logs.
    if (!attach) {
        delete s_instance.exchange(nullptr);
        s_instance = new PanelRuntimeService(projectPath, mainWindow, alarmManager, alwaysActiveTagIds, screenTags);
    }
    // init runs after the pointer is published, so code it calls can already find the service
    // through getHMIService.
    if (HMIService *service = s_instance.load())
        service->init();
}

void HMIService::adoptHMIService(HMIService *service)
{
    // Adopting the current service again would otherwise delete the very object passed in.
    // Ownership moves here, init is not called, and a null argument simply leaves no service.
    if (service == s_instance)
        return;
    delete s_instance.exchange(nullptr);
    s_instance = service;
}

HMIService *HMIService::getHMIService()
{
    // The caller borrows the pointer: it dangles once the service is replaced or cleaned, so it
    // should be fetched anew rather than stored.
    return s_instance;
}

void HMIService::markStopping()
{
    // Raises the flag alone; stop raises it again and does the actual winding down.
    if (HMIService *service = s_instance.load())
        service->m_stopped.store(true);
}

void HMIService::stop()
{
    // The service stays published after this, so lookups still find it until setClean.
    HMIService *service = s_instance.load();
    if (!service)
        return;
    // Readers waiting on a tag leave before the connections they wait on go.
    service->m_stopped.store(true);
    // A system function under way reads tags through the connections: its
    // thread ends before they go.
    service->stopSystemCallThread();
    service->stopConnections();
    // What changed since the last timed save must survive the stop.
    service->writeRetainTagData();
}

void HMIService::setClean()
{
    // Unpublished before its teardown starts: a kept thread asking from now
    // on finds no service rather than one being deleted.
    delete s_instance.exchange(nullptr);
}

// ---- default virtual bodies ---------------------------------------------------

int HMIService::setTagValue(int tagId, const QVariant &value, int a, int b, bool c, bool d, int mode, bool)
{
    // a, b and mode act as flags: a nonzero mode gives priority 2, zero gives priority 0. The last
    // parameter has no effect in this body.
    WriteInfo info;
    info.op = 101;
    info.priority = mode != 0 ? 2 : 0;
    info.wait = c;
    info.mustWrite = false;
    info.forceOnline = a != 0;
    info.deviceOnly = b != 0;
    info.checkLimit = d;
    info.storeWritten = true;
    return writeTagValue(tagId, value, info);
}

int HMIService::tagProtocolId(int)
{
    return 0;
}

// Tag ids start at 0, so -1 cannot be mistaken for a found tag.
int HMIService::requestTagByName(const QString &)
{
    return -1;
}

int HMIService::reIntmodbusConfig(int, const UD::OldConnectCfg &)
{
    return 0;
}

int HMIService::readTagSync(int tagId)
{
    ReadInfo info;
    info.op = 103;
    info.priority = 2;
    info.wait = true;
    // A zero here means the request was turned down, so there is no answer to look at.
    if (!requestTagRead(tagId, info))
        return 0;
    // Accepted is not answered: a device tag counts as read only without a
    // read error once the wait is over.
    const UDRuntime::TagNode *node = tagNode(tagId);
    // Internal tags have no device behind them, so the read error is not consulted for them. A tag
    // without a node gives 0.
    return node && (node->internal || node->readError.isOk()) ? 1 : 0;
}

// connectMainWindow binds this slot by name, so it has to exist even with nothing to do.
void HMIService::slot_setBindPagesOfPageId(int, QVector<int>)
{
}

// ---- tag values -------------------------------------------------------------

QVariant HMIService::tagValue(int tagId)
{
    const UDRuntime::TagNode *node = tagNode(tagId);
    if (!node)
        return QVariant();
    // The link flags go in with the value, so the result can depend on the link as well as on what
    // is stored. An unknown tag has already left with an invalid QVariant.
    return TagValueConverter::displayValue(node->value(), node->connected, node->online);
}

TagDataType HMIService::tagDataType(int tagId)
{
    const UDRuntime::TagNode *node = tagNode(tagId);
    return node ? node->dataType : TagType_None;
}

int HMIService::tagLength(int tagId)
{
    const UDRuntime::TagNode *node = tagNode(tagId);
    return node ? node->byteSize() : 0;
}

int HMIService::tagArrayNum(int tagId)
{
    const UDRuntime::TagNode *node = tagNode(tagId);
    // Zero for an unknown tag also makes HMICustomService::arrayCount come out as zero, whatever
    // count was asked for.
    return node ? node->arrayCount : 0;
}

qlonglong HMIService::bitTypeCast(int tagId, qlonglong v)
{
    return TagValueConverter::bitTypeCast(int(tagDataType(tagId)), v);
}

bool HMIService::isTagConnected(int tagId)
{
    const UDRuntime::TagNode *node = tagNode(tagId);
    return node && node->connected;
}

// Scaling may run downwards: engLow 100 with engHigh 0 gives low 0 and high 100. On false both
// outputs keep their old contents; on success both pointers are written, so neither may be null.
bool HMIService::tagEngineeringRange(int tagId, double *low, double *high) const
{
    const TagScaling *scaling = m_tagTable.scaling(tagId);
    if (!scaling || !scaling->isUsable())
        return false;
    *low = qMin(scaling->engLow, scaling->engHigh);
    *high = qMax(scaling->engLow, scaling->engHigh);
    return true;
}

TagLinkState HMIService::tagLinkState(int tagId)
{
    const UDRuntime::TagNode *node = tagNode(tagId);
    // Unknown, internal and switched-off tags count as live because no device answer is expected
    // for them.
    if (!node || node->internal || !node->online || node->connected)
        return TagLinkState::Live;
    // A tag that has answered before, or whose connection reports trouble, is offline. One still
    // waiting for its first answer on a connection not reported down is only not read yet.
    return node->connected.wasEverConnected() || isTagLinkDown(tagId) ? TagLinkState::Offline : TagLinkState::NotRead;
}

bool HMIService::isTagLinkDown(int tagId)
{
    const UDRuntime::TagNode *node = tagNode(tagId);
    CommInterFace *face = deviceInterface();
    ConnRecord record;
    // No record means the link cannot be judged, and that is reported as not down; tagLinkState
    // then falls back on whether the tag was ever connected.
    if (!node || node->id < 0 || node->internal || !face || !face->connectionRecord(node->connectionId, &record))
        return false;
    // The state sits above the low 16 bits: 0x00030001 shifts down to 3, and the low half plays no
    // part.
    const int state = int(record.changedAndState >> 16);
    return state == UDRuntime::AbstractConnection::StateError || state == UDRuntime::AbstractConnection::StateOffline;
}

bool HMIService::setTagOnline(int tagId, bool online)
{
    UDRuntime::TagNode *node = tagNode(tagId);
    if (!node || node->id < 0)
        return false;
    // Only the flag changes here; no read or write is started.
    node->online = online;
    return true;
}

QString HMIService::tagNodeName(int tagId)
{
    const UDRuntime::TagNode *node = tagNode(tagId);
    return node ? node->name : QString();
}

bool HMIService::updateTagNodeValue(UDRuntime::TagNode *node, const QVariant &value, bool isUpdateFromPLC)
{
    if (!node)
        return false;
    bool ok = false;
    // Converted before the node is touched, so a value that does not fit the tag's type leaves the
    // old one in place and returns false.
    const QVariant stored = TagValueConverter::storedValue(value, int(node->dataType), node->byteSize(), &ok);
    if (!ok)
        return false;
    // Taken before setValue replaces it. The comparison uses the converted form: storing 5 over 5
    // returns true without a signal, while 5 to 6 stores first and then signals, so a receiver
    // reading the node sees the 6.
    const QVariant previous = node->value();
    node->setValue(stored);
    if (previous != stored)
        handleArrayTagLimit(node->id, stored, isUpdateFromPLC);
    return true;
}

QVariant HMIService::fromTagValue(const QString &text, bool useStoredValues, QString *values, bool requestAlways)
{
    return TagTextResolver(*m_source).fromTagValue(text, useStoredValues, values, requestAlways);
}

QVariant HMIService::fromDataRecordTagValue(const QString &text, const QString &recordName)
{
    QMap<QString, int> used;
    const QString result = TagTextResolver(*m_source).fromDataRecordTagValue(text, &used);
    // An empty map is not kept: setRecipeTextMap holds on to the first map for a name, so an empty
    // one would shut out a later text that does use tags.
    if (!used.isEmpty())
        setRecipeTextMap(recordName, used);
    return result;
}

QMap<QString, int> HMIService::getRecipeTextMap(QString recordName)
{
    QMutexLocker lock(&m_stateLock);
    // The map is copied under the lock, so the caller can walk it while other threads add records.
    // An unknown name gives an empty map.
    return m_recipeTextMaps.value(recordName);
}

void HMIService::setRecipeTextMap(const QString &recordName, const QMap<QString, int> &map)
{
    // Script threads format record texts too.
    QMutexLocker lock(&m_stateLock);
    // The first map for a record name wins; formatting the same record again does not replace it.
    if (!m_recipeTextMaps.contains(recordName))
        m_recipeTextMaps.insert(recordName, map);
}

void HMIService::tagGetIOTTag(QByteArray *out)
{
    if (!out)
        return;
    QFile file(QStringLiteral(":/IOTtag.dat"));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("IOTInfile.open(QIODevice::ReadOnly) faild");
        return;
    }
    QDataStream in(&file);
    setProjectStreamVersion(in);
    // Append keeps whatever the caller already has in the array; the list goes behind it.
    QDataStream list(out, QIODevice::WriteOnly | QIODevice::Append);
    setProjectStreamVersion(list);
    // Applies to the output only; the resource is read in the input stream's own order. Id 7 is
    // written as 07 00 00 00.
    list.setByteOrder(QDataStream::LittleEndian);
    while (!in.atEnd()) {
        qint32 id = 0;
        in >> id;
        if (in.status() != QDataStream::Ok)
            break;   // a cut id at the end: the whole ones are listed
        const UDRuntime::TagNode *node = tagNode(id);
        // Ids without a tag are skipped, so the list can be shorter than the resource.
        if (!node)
            continue;
        // One entry is the id in four bytes, the name as a length-prefixed QString, the type in
        // one byte and the type's size in four.
        list << qint32(node->id) << node->name << qint8(node->dataType)
             << qint32(UD::Address::dataTypeSize(node->dataType));
    }
}

// True when the tag offset ids further on is the matching element of the same array. From
// "Tank[3]" with offset 2, the tag at tagId + 2 must be named "Tank[5]"; any other name, or a
// missing tag, gives false.
bool HMIService::isOutArrayLimit(int tagId, int offset)
{
    const UDRuntime::TagNode *first = tagNode(tagId);
    const UDRuntime::TagNode *second = tagNode(tagId + offset);
    if (!first || !second || first->id < 0 || second->id < 0)
        return false;
    const QString &name = first->name;
    const int open = name.indexOf(QLatin1Char('['));
    // At least one character must lie between the brackets: "A[]" has open 1 and size 3, and 3 >=
    // 3 turns it away.
    if (open < 0 || open + 2 >= name.size())
        return false;
    bool ok = false;
    // Takes what lies between the bracket and the last character: for "Tank[12]", open is 4 and
    // the size 8, so two characters from position 5 give 12.
    const int n = name.mid(open + 1, name.size() - open - 2).toInt(&ok);
    if (!ok)
        return false;
    return second->name == QStringLiteral("%1[%2]").arg(name.left(open)).arg(n + offset);
}

CommInterFace *HMIService::commInterFace()
{
    return deviceInterface();
}

// ---- limits -------------------------------------------------------------------

int HMIService::tagLimit(int tagId, double *upper, double *lower)
{
    return m_limits->tagLimit(tagId, upper, lower);
}

int HMIService::tagLimitEx(int tagId, double *upper, double *lower, int *offline)
{
    return m_limits->tagLimitEx(tagId, upper, lower, offline);
}

int HMIService::getLowerLimitTagId(int tagId)
{
    return m_limits->getLowerLimitTagId(tagId);
}

int HMIService::getUpperLimitTagId(int tagId)
{
    return m_limits->getUpperLimitTagId(tagId);
}

bool HMIService::testLimit(int tagId, const QVariant &value)
{
    return m_limits->testLimit(tagId, value);
}

void HMIService::limitDisposal(UDRuntime::TagNode *node, const QVariant &previousValue, bool always, bool ownOnly)
{
    if (!node)
        return;
    // The last argument tells whether a screen is current, -1 standing for none.
    const QVector<TagLimits::Report> reports =
        m_limits->limitDisposal(node->id, previousValue, always, ownOnly, m_currentScreen != -1);
    for (const TagLimits::Report &report : reports) {
        // A report can name a tag other than the one handled, which then needs its own lookup; if
        // that finds nothing, the signal goes out with empty raw data.
        const UDRuntime::TagNode *reported = report.tagId == node->id ? node : tagNode(report.tagId);
        handleTagLimit(report.tagId, report.state, report.value,
                       reported ? reported->readDataCopy() : QByteArray());
    }
}

// ---- alarms -------------------------------------------------------------------

void HMIService::initAlarm()
{
    if (m_alarms)
        return;   // the definitions are loaded once per process
    m_alarms.reset(new AlarmEvaluator(*m_source));
    // Connected before the definitions load, so a state change raised while loading is not lost.
    // The direct connection runs handleAlarm at once, in the thread that evaluated the alarm.
    connect(m_alarms.get(), &AlarmEvaluator::alarmStateChanged, this, &HMIService::handleAlarm,
            Qt::DirectConnection);
    // Without the resource the evaluator stays in place with nothing loaded, and later calls do
    // not try again.
    if (QFile::exists(QStringLiteral(":/alarm.dat")))
        m_alarms->loadFile(QStringLiteral(":/alarm.dat"));
}

void HMIService::alarmDisposal(UDRuntime::TagNode *node, const QVariant &previousValue)
{
    // Values that arrive before initAlarm has run pass without alarm evaluation.
    if (m_alarms && node)
        m_alarms->alarmDisposal(node, previousValue);
}

const AnalogAlarm *HMIService::analogAlarmInfo(int id)
{
    // Null stands both for alarms not yet initialised and for whatever the evaluator reports as
    // null, so callers must test it.
    return m_alarms ? m_alarms->analogAlarmInfo(id) : nullptr;
}

const DiscreteAlarm *HMIService::discreteAlarmInfo(int id)
{
    return m_alarms ? m_alarms->discreteAlarmInfo(id) : nullptr;
}

void HMIService::get_analogAlarmInfo(int id, QByteArray *out)
{
    // Before initAlarm the output array is left as it was.
    if (m_alarms)
        m_alarms->get_analogAlarmInfo(id, out);
}

void HMIService::get_discreteAlarmInfo(int id, QByteArray *out)
{
    if (m_alarms)
        m_alarms->get_discreteAlarmInfo(id, out);
}

void HMIService::alarmLog(const AlarmLogInfo &row)
{
    if (m_logging)
        m_logging->alarmLog(row);
}

void HMIService::clearAlarmLogRows(int alarmLogId)
{
    // Speaks to the log thread directly, whereas clearAlarmDataLog goes through the logging front.
    // Without a thread nothing is cleared.
    if (DataLogThread *thread = logThread())
        thread->clearAlarmLog(alarmLogId);
}

DataLogThread *HMIService::logThread() const
{
    return m_logging ? m_logging->thread() : nullptr;
}

bool HMIService::isAlarmLogging()
{
    return m_logging && m_logging->isRunning();
}

void HMIService::clearAlarmDataLog(int alarmLogId)
{
    if (m_logging)
        m_logging->clearAlarmDataLog(alarmLogId);
}

// ---- logging front ------------------------------------------------------------

void HMIService::initHisdata()
{
    if (m_logging)
        m_logging->initHisdata(m_projectPath, m_mainWindow, m_alarmManager);
}

void HMIService::dataLog(UDRuntime::TagNode *node, const QVariant &value)
{
    if (m_logging)
        m_logging->dataLog(node, value);
}

void HMIService::LogTagInfo(int tagId)
{
    if (m_logging)
        m_logging->logTagInfo(tagId);
}

void HMIService::startDataLogging(int logId, bool on)
{
    if (m_logging)
        m_logging->startDataLogging(logId, on);
}

void HMIService::startAlarmLogging(int logId, bool on)
{
    if (m_logging)
        m_logging->startAlarmLogging(logId, on);
}

void HMIService::startLoggingSystem()
{
    if (m_logging)
        m_logging->startLoggingSystem();
}

void HMIService::stopLoggingSystem()
{
    if (m_logging)
        m_logging->stopLoggingSystem();
}

void HMIService::endLoggingThread()
{
    if (m_logging)
        m_logging->endLoggingThread();
}

void HMIService::clearLog(int logId, bool dataLog)
{
    if (m_logging)
        m_logging->clearLog(logId, dataLog);
}

void HMIService::copyDataLog(int fromLogId, int toLogId, QString from, QString to, int tagId)
{
    if (m_logging)
        m_logging->copyDataLog(fromLogId, toLogId, from, to, tagId);
}

void HMIService::stopDataLogWriteToDisk(HMIFunctionType location)
{
    if (m_logging)
        m_logging->stopDataLogWriteToDisk(location);
}

DataLogThread *HMIService::getDataExportThread()
{
    return m_logging ? m_logging->thread() : nullptr;
}

void HMIService::initGroup()
{
    if (m_logging)
        m_logging->initGroup();
}

void HMIService::groupLog(ST_GROUPINFO *group)
{
    if (m_logging)
        m_logging->groupLog(group);
}

void HMIService::LogGroupInfo(int groupId)
{
    if (m_logging)
        m_logging->logGroupInfo(groupId);
}

QSqlDatabase HMIService::getGroupLogDatabase(int groupId)
{
    // Without a logging front the caller gets Qt's default connection, which is invalid only if
    // none has been registered.
    return m_logging ? m_logging->groupLogDatabase(groupId) : QSqlDatabase::database();
}

void HMIService::clearGroupItem()
{
    if (m_logging)
        m_logging->clearGroupItem();
}

QMap<int, int> HMIService::getcycleLogTagInfoMap()
{
    return m_logging ? m_logging->cycleLogTagInfoMap() : QMap<int, int>();
}

void HMIService::loadLogTables()
{
    if (m_logging)
        m_logging->loadTags(m_tagTable);
}

void HMIService::deleteLogTables()
{
    // From here on the logging methods fall through their null tests. The destructor calls this
    // too, and a second reset does nothing.
    m_logging.reset();
}

void HMIService::slot_logCycle()
{
    // One call is one tick; the pace is set by whatever drives this slot.
    if (m_logging)
        m_logging->tick();
}

// ---- manage-tag sets ------------------------------------------------------------

void HMIService::addPieManageTag(int tagId)
{
    // The add methods differ only in the set they name, and the matching query must name the same
    // one, or the tag is never found.
    m_manageTags.add(ManageTagSets::Pie, tagId);
}

void HMIService::addTrendManageTag(int tagId)
{
    m_manageTags.add(ManageTagSets::Trend, tagId);
}

void HMIService::addXyManageTag(int tagId)
{
    m_manageTags.add(ManageTagSets::Xy, tagId);
}

void HMIService::addRecipeManageTag(int tagId)
{
    m_manageTags.add(ManageTagSets::Recipe, tagId);
}

void HMIService::addRecipeTextTag(int tagId)
{
    m_manageTags.add(ManageTagSets::RecipeText, tagId);
}

bool HMIService::isPieManageTag(int tagId)
{
    return m_manageTags.contains(ManageTagSets::Pie, tagId);
}

bool HMIService::isTrendManageTag(int tagId)
{
    return m_manageTags.contains(ManageTagSets::Trend, tagId);
}

bool HMIService::isXyManageTag(int tagId)
{
    return m_manageTags.contains(ManageTagSets::Xy, tagId);
}

bool HMIService::isRecipeManageTag(int tagId)
{
    return m_manageTags.contains(ManageTagSets::Recipe, tagId);
}

bool HMIService::isRecipeTextTag(int tagId)
{
    return m_manageTags.contains(ManageTagSets::RecipeText, tagId);
}

// ---- settings and state -----------------------------------------------------------

QString HMIService::getErrorMsgByErrCode(unsigned code)
{
    return ServiceErrorTexts::text(code);
}

void HMIService::setComParameters(int connectionId, unsigned baud, unsigned char dataBits, unsigned char stopBits,
                                  unsigned char parity)
{
    CommInterFace *face = deviceInterface();
    if (!face)
        return;
    // The interface takes parity before stop bits, the reverse of this method's own order; both
    // are unsigned char, so a swap would compile unnoticed.
    face->setComParameters(connectionId, int(baud), dataBits, parity, stopBits);
    // connectComNumber counts from 0 and gives -1 for a port that is not COM, which becomes 0 here
    // and is turned away. The settings have been passed on by then; only the register block is
    // skipped.
    const int n = connectComNumber(connectionId) + 1;
    if (n < 1 || n > 3)
        return;
    ComPortInfo info;
    if (!face->comPortConfig(n, &info))
        return;
    // The port takes the new settings on its polling thread, later: the block
    // shows the values just set, with the port's own electrical mode.
    const quint16 words[SerialBlockWords] = { info.mode,     quint16(baud & 0xFFFF), quint16(baud >> 16),
                                              dataBits,      parity,                 stopBits };
    RegAddr addr;
    addr.area = 1;
    // COM2 gives 9197 + 12 = 9209 and COM3 gives 9221.
    addr.address = SerialBlockBase + (n - 1) * SerialBlockStep;
    addr.count = SerialBlockWords;
    writeInternalRegisters(addr, words, int(sizeof(words)), true);
}

bool HMIService::setPortComParameters(int portIndex, unsigned baud, unsigned char dataBits, unsigned char stopBits,
                                      unsigned char parity)
{
    // Port numbers 1 to 3 are the serial ports; above them lie the network's.
    if (portIndex < 0 || portIndex > 2)
        return false;
    CommInterFace *face = deviceInterface();
    // portIndex counts from 0 while port numbers count from 1, so index 0 asks for the connections
    // on port 1.
    const QList<int> ids = connectionsOfPort(portIndex + 1);
    if (!face || ids.isEmpty())
        return false;
    ComPortInfo info;
    // A port run as a Modbus slave counts as serial even when the interface has no configuration
    // for it.
    const bool serial = face->comPortConfig(portIndex + 1, &info) || isModbusSlaveOnPort(portIndex + 1);
    if (!serial)
        return false;
    // Connections on one port share its line settings, so all of them are given the same values.
    for (int id : ids)
        setComParameters(id, baud, dataBits, stopBits, parity);
    return true;
}

int HMIService::connectComNumber(int connectionId)
{
    const QString port = connectionPortName(connectionId);
    if (!port.startsWith(QLatin1String("COM")))
        return -1;
    bool ok = false;
    const int n = port.midRef(3).toInt(&ok);
    // "COM3" gives 2, while "COM", "COM0" and "COMx" give -1 like any other port name.
    return ok && n > 0 ? n - 1 : -1;
}

void HMIService::initIndex2ScreenIds()
{
    // Turns the screen-to-tags table round, so that an index tag leads to the screens whose device
    // tags it steers. Internal tags and tags without an index are left out.
    for (auto screen = m_screenTags.cbegin(); screen != m_screenTags.cend(); ++screen) {
        for (int tagId : screen.value()) {
            const UDRuntime::TagNode *node = tagNode(tagId);
            if (!node || node->id < 0 || node->internal || !node->indexed)
                continue;
            QList<int> &screens = m_indexScreens[node->indexTagId];
            // Several tags on a screen may share an index tag: two tags on screen 5 indexed by tag
            // 20 leave a single 5 under 20.
            if (!screens.contains(screen.key()))
                screens.append(screen.key());
        }
    }
}

void HMIService::setNoUserOperationTimeStatus(bool on)
{
    QMutexLocker lock(&m_stateLock);
    m_noUserOperation = on;
}

bool HMIService::getNoUserOperationTimeStatus()
{
    QMutexLocker lock(&m_stateLock);
    return m_noUserOperation;
}

bool HMIService::takeNoUserOperationTimeStatus()
{
    // Reading and clearing happen under one lock. With separate get and set calls, a flag raised
    // between the two would be wiped without anyone having seen it.
    QMutexLocker lock(&m_stateLock);
    const bool on = m_noUserOperation;
    m_noUserOperation = false;
    return on;
}

// ---- emitters -------------------------------------------------------------------

void HMIService::handleTagLimit(int tagId, int state, const QVariant &value, const QByteArray &raw)
{
    // The window link uses Qt's automatic connection type: emitted from another thread, the signal
    // is queued with copies of value and raw, and the window's slot runs later.
    emit tagValueChanged(tagId, state, value, raw);
}

void HMIService::handleArrayTagLimit(int tagId, const QVariant &value, bool isUpdateFromPLC)
{
    // updateTagNodeValue calls this only when the stored value changed; isUpdateFromPLC travels
    // through unaltered.
    emit arrayTagValueChanged(tagId, value, isUpdateFromPLC);
}

void HMIService::handleAlarm(int id, int state)
{
    emit alarmStateChanged(id, state);
}

void HMIService::handleSystemAlarm(int id, const QString &connectName, const QString &content)
{
    // Called by the logging front through the sink set in the constructor, which gives it a way to
    // raise alarms without knowing the window.
    emit systemAlarmActivated(id, connectName, content);
}
