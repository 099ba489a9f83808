// Export system functions: log exports handed to the export thread, the
// bounded file count of a folder, the packet capture's move to a medium and
// the release of a medium. Each one runs on the GUI thread.
#include "MainWindow.h"

#include "ArgumentText.h"
#include "DataExportThread.h"
#include "ExportFileTime.h"
#include "ExportTarget.h"
#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "StreamVersion.h"
#include "TcpClient.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScriptValue>

namespace {

constexpr int kStatusBusy = 2;
constexpr int kStatusDone = 4;
constexpr int kStatusFailed = 12;
constexpr int kMaxKeptFiles = 100;
const QLatin1String kNoValue("<No value>");

// Ids of 0 and below mean that no status tag was given, so callers can pass -1 without a test of
// their own.
void writeStatus(int tagId, int code)
{
    if (tagId <= 0)
        return;
    if (HMIService *service = HMIService::getHMIService())
        service->setTagValue(tagId, QVariant(code), 0, 0, false, true, 0, false);
}

// The caller must pass a valid ok pointer. It turns false when the field yields no positive tag id
// or there is no service.
QVariant referencedValue(const QString &field, bool *ok)
{
    const int tagId = ArgumentText::referencedTagId(field);
    HMIService *service = HMIService::getHMIService();
    *ok = tagId > 0 && service;
    return *ok ? service->tagValue(tagId) : QVariant();
}

// A text field, or the text of the tag it references ("12%1").
QString textField(const QString &field, bool *ok = nullptr)
{
    // Plain text counts as resolved even when it is empty; only a tag reference can fail, and the
    // result is then an empty string.
    bool converted = true;
    QString text = field;
    if (ArgumentText::isTagReference(field))
        text = referencedValue(field, &converted).toString();
    if (ok)
        *ok = converted;
    return converted ? text : QString();
}

// A number field, or the value of the tag it references.
int numberField(const QString &field, bool *ok)
{
    // There are two ways to fail, a reference that cannot be resolved and text that is no whole
    // number; both give 0 with ok false. " 12 " becomes 12, while "2.5" is refused.
    bool referenced = true;
    const QString text = textField(field, &referenced);
    if (!referenced) {
        if (ok)
            *ok = false;
        return 0;
    }
    bool converted = false;
    const int number = text.trimmed().toInt(&converted, 10);
    if (ok)
        *ok = converted;
    return converted ? number : 0;
}

// The log exports' second field: a codec name, or a log id (a number), which
// writes UTF-8.
QString codecField(const QString &field)
{
    // "7" and an empty field both give UTF-8, while " GBK " gives "GBK".
    bool number = false;
    field.trimmed().toInt(&number, 10);
    return number || field.trimmed().isEmpty() ? QStringLiteral("UTF-8") : field.trimmed();
}

// Gives an empty string for a tag id below 1. A date value is put into one fixed format, and other
// values keep their own text.
QString dateTimeText(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    if (tagId < 1 || !service)
        return QString();
    const QVariant value = service->tagValue(tagId);
    if (value.type() == QVariant::DateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return value.toString();
}

int scriptNumber(const QScriptValue &value)
{
    // Tested before the conversion, because toInt32() turns text that is no number into 0, which
    // could not be told from a real 0.
    if (value.toString() == kNoValue)
        return -1;
    return value.toInt32();
}

// Moves a file into a folder: renamed on the same file system, else copied
// and the source removed once the copy is whole.
bool moveFileInto(const QString &source, const QString &folder)
{
    const QString target = folder + QLatin1Char('/') + QFileInfo(source).fileName();
    if (!QFileInfo(source).isFile())
        return false;
    // QFile::rename does not overwrite, so an older file of the same name has to go first. The
    // source was checked above, so a missing source does not cost the old target.
    QFile::remove(target);
    if (QFile::rename(source, target))
        return true;
    // The copy grows under another name, so a copy that breaks off does not leave a partial file
    // under the target's name. A leftover from an earlier try is removed first, since QFile::copy
    // does not overwrite either.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        return false;
    }
    // The copy lasts before its source goes.
    FileSync::syncFile(target);
    return QFile::remove(source);
}

// The mount point of the mounted medium that holds `folder` (both resolved
// to their real paths); empty when the folder is on none.
QString mountedMediumOf(const QString &folder)
{
    // Resolves links and ".." parts, and is empty for a path that does not exist, so a missing
    // folder is on no medium.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty())
        return QString();
    const struct { const char *mount; bool mounted; } media[] = {
        { "/mnt/udisk", UtilsHelper::mountedUdiskStatus() == 1 },
        { "/mnt/sdcard", UtilsHelper::mountedSdCardStatus() == 1 },
    };
    for (const auto &medium : media) {
        const QString mount = QFileInfo(UtilsHelper::boardPath(QLatin1String(medium.mount))).canonicalFilePath();
        // The added slash keeps a neighbour such as /mnt/udisk2 from passing as a folder below
        // /mnt/udisk.
        if (medium.mounted && !mount.isEmpty() && (real == mount || real.startsWith(mount + QLatin1Char('/'))))
            return mount;
    }
    return QString();
}

void answerAlarmExport(bool result)
{
    QByteArray answer;
    QDataStream out(&answer, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << result;
    TcpClient::instance()->sendMessage(QStringLiteral("exportAlarmResult"), answer);
}

} // namespace

// The payload holds the folder and, optionally, a codec; without one GBK is used, whereas the
// argument forms fall back to UTF-8. An answer is sent from here only when the export is refused
// or does not start.
void MainWindow::exportAlarmRecord(const QByteArray &payload)
{
    QDataStream in(payload);
    setProjectStreamVersion(in);
    QString folder;
    QString codec;
    in >> folder;
    // Reading past the end would set an error status, and the check below would then refuse a
    // request that merely leaves the codec out.
    if (!in.atEnd())
        in >> codec;
    if (codec.isEmpty())
        codec = QStringLiteral("GBK");
    // only a folder that exists on a mounted medium, never one a path leads
    // out of; the supervisor's page waits for an answer either way
    const QString resolved = UtilsHelper::boardPath(folder);
    if (in.status() != QDataStream::Ok || mountedMediumOf(resolved).isEmpty()) {
        PANEL_DEBUG << "exportAlarmRecord refused:" << folder;
        answerAlarmExport(false);
        return;
    }
    // The export gets the resolved path, the same one that was compared with the mount points, and
    // not the text from the request.
    const QString target = QFileInfo(resolved).canonicalFilePath();
    if (!DataExportThread::startExport(DataExportThread::AlarmLogs, target, QString(), codec, -1, true, QString(),
                                       QString()))
        answerAlarmExport(false);
}

void MainWindow::stampLocalTime(const QString &path, bool isFile)
{
    fixExportFileTime(path, isFile);
}

// Common path of four log exports. Field 0 is the storage, field 1 the codec or log id, field 3
// the status tag and field 4 the file name; the last two are optional. The start for rows takes no
// file name, yet a name reference that cannot be resolved fails that export too.
void MainWindow::startLogExport(const QString &arguments, int kind, bool forRows, bool isControlExport)
{
    const ArgumentText args(arguments);
    const int statusTagId = args.hasFields(4) ? args.integer(3) : -1;
    bool nameOk = true;
    const QString fileName = args.hasFields(5) ? textField(args.field(4), &nameOk) : QString();
    ExportTarget target = ExportTarget::forStorage(ExportTarget::storageCode(args.field(0)), HMIFunction_LogExport);
    // folder() is used only after prepare() has succeeded, and a failure is reported before any
    // busy status is written.
    if (!target.prepare() || !nameOk) {
        writeStatus(statusTagId, kStatusFailed);
        return;
    }
    // Busy is written before the start. The export is given the same tag, so a busy written
    // afterwards could cover a status the export has already set there.
    writeStatus(statusTagId, kStatusBusy);
    const QString codec = codecField(args.field(1));
    const bool started = forRows
                             ? DataExportThread::startExportForRows(kind, target.folder(), codec, statusTagId, QString(), QString())
                             : DataExportThread::startExport(kind, target.folder(), fileName, codec, statusTagId,
                                                             isControlExport, QString(), QString());
    if (!started)
        writeStatus(statusTagId, kStatusFailed);
}

void MainWindow::ExportDataLogs(const QString &arguments)
{
    // runOnGuiThread returns true when it has passed the work on, and the lambda then enters this
    // method again on the GUI thread. False means this already is the GUI thread. The argument
    // text is captured by value, since the caller may have returned by then.
    if (runOnGuiThread([this, arguments] { ExportDataLogs(arguments); }))
        return;
    startLogExport(arguments, DataExportThread::DataLogs, false, false);
}

void MainWindow::ExportAlarmLogs(const QString &arguments, bool isControlExport)
{
    if (runOnGuiThread([this, arguments, isControlExport] { ExportAlarmLogs(arguments, isControlExport); }))
        return;
    startLogExport(arguments, DataExportThread::AlarmLogs, false, isControlExport);
}

void MainWindow::ExportOperationRecord(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ExportOperationRecord(arguments); }))
        return;
    startLogExport(arguments, DataExportThread::OperationRecords, false, false);
}

// Takes the same fields as ExportDataLogs; only the forRows flag differs, which selects
// startExportForRows.
void MainWindow::ExportDataLogsForRows(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ExportDataLogsForRows(arguments); }))
        return;
    startLogExport(arguments, DataExportThread::DataLogs, true, false);
}

void MainWindow::ExportDataLogsByTime(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ExportDataLogsByTime(arguments); }))
        return;
    const ArgumentText args(arguments);
    // A tag id below 1 is turned into -1, the mark for "no status tag" used throughout.
    const int statusTagId = args.integer(3) < 1 ? -1 : args.integer(3);
    ExportTarget target = ExportTarget::forStorage(ExportTarget::storageCode(args.field(0)), HMIFunction_LogExport);
    if (!target.prepare()) {
        writeStatus(statusTagId, kStatusFailed);
        return;
    }
    writeStatus(statusTagId, kStatusBusy);
    // Fields 4 and 5 are ids of tags that hold the time limits. They are read into text before the
    // export starts, so a later change of those tags does not move the limits of a running export.
    if (!DataExportThread::startExport(DataExportThread::DataLogs, target.folder(), QString(), codecField(args.field(1)),
                                       statusTagId, false, dateTimeText(args.integer(4)), dateTimeText(args.integer(5))))
        writeStatus(statusTagId, kStatusFailed);
}

// Ends the split exports of all three kinds. Callers pass storage -1 when one of their fields
// could not be read and rely on prepare() refusing it, so that failure is reported here like the
// others.
void MainWindow::startSplitDateExport(int kind, int storage, const QString &name, const QString &codec,
                                      int statusTagId, int exportDays, int retentionDays)
{
    ExportTarget target = ExportTarget::forStorage(storage, HMIFunction_LogExport);
    // The order matters: the subfolder is entered only once the target is prepared, and a failure
    // of either step ends the export before it is marked busy.
    if (!target.prepare() || !target.enterSubFolder(name)) {
        writeStatus(statusTagId, kStatusFailed);
        return;
    }
    writeStatus(statusTagId, kStatusBusy);
    bool started = false;
    // Only data logs carry the two day counts. The other kinds use a start without them, which is
    // why their callers pass -1 for both.
    if (kind == DataExportThread::DataLogs) {
        DataExportSplitDateArgs args;
        args.path = target.folder();
        args.dir = name;
        args.codec = codec;
        args.statusTagId = statusTagId;
        args.exportDays = exportDays;
        args.retentionDays = retentionDays;
        started = DataExportThread::startExportDataLogsSplitDate(kind, 3, args);
    } else {
        started = DataExportThread::startExportSplitDate(kind, target.folder(), name, codec, statusTagId);
    }
    if (!started)
        writeStatus(statusTagId, kStatusFailed);
}

// Field 0 is the storage, 1 the subfolder or a tag holding its name, 2 the codec and 4 the
// optional status tag.
void MainWindow::ExportAlarmLogsSplitDate(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ExportAlarmLogsSplitDate(arguments); }))
        return;
    const ArgumentText args(arguments);
    bool nameOk = true;
    const QString name = textField(args.field(1), &nameOk);
    startSplitDateExport(DataExportThread::AlarmLogs, nameOk ? ExportTarget::storageCode(args.field(0)) : -1, name,
                         codecField(args.field(2)), args.hasFields(5) ? args.integer(4) : -1, -1, -1);
}

void MainWindow::ExportOperationRecordSplitDate(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ExportOperationRecordSplitDate(arguments); }))
        return;
    const ArgumentText args(arguments);
    bool nameOk = true;
    const QString name = textField(args.field(1), &nameOk);
    startSplitDateExport(DataExportThread::OperationRecords, nameOk ? ExportTarget::storageCode(args.field(0)) : -1,
                         name, codecField(args.field(2)), args.hasFields(5) ? args.integer(4) : -1, -1, -1);
}

void MainWindow::ExportDataLogsSplitDate(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ExportDataLogsSplitDate(arguments); }))
        return;
    const ArgumentText args(arguments);
    bool ok = true;
    const QString name = textField(args.field(1), &ok);
    // Both stay -1 unless there are at least seven fields. With "30" and "90" in fields 5 and 6
    // the export gets 30 and 90 days. Either may reference a tag, and one that is no number fails
    // the whole export.
    int exportDays = -1;
    int retentionDays = -1;
    if (ok && args.hasFields(7)) {
        bool daysOk = false;
        bool keepOk = false;
        exportDays = numberField(args.field(5), &daysOk);
        retentionDays = numberField(args.field(6), &keepOk);
        ok = daysOk && keepOk;
    }
    startSplitDateExport(DataExportThread::DataLogs, ok ? ExportTarget::storageCode(args.field(0)) : -1, name,
                         codecField(args.field(2)), args.hasFields(5) ? args.integer(4) : -1, exportDays, retentionDays);
}

void MainWindow::JS_ExportDataLogsSplitDate(int storage, QScriptValue dir, int utf8, QScriptValue status,
                                            QScriptValue exportDays, QScriptValue retentionDays)
{
    // the values are read on the script's thread; the export starts on the GUI thread
    const QString name = dir.toString() == kNoValue ? QString() : dir.toString();
    const int statusTagId = scriptNumber(status);
    const int days = scriptNumber(exportDays);
    const int keep = scriptNumber(retentionDays);
    const QString codec = utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK");
    // Captures plain copies, so the GUI thread does not touch the script values, which belong to
    // the script's engine.
    const auto start = [=] { startSplitDateExport(DataExportThread::DataLogs, storage, name, codec, statusTagId, days, keep); };
    // False means this already is the GUI thread, so the export is started directly below.
    if (runOnGuiThread(start))
        return;
    start();
}

// Field 1 is the folder and field 2 the number of files to keep, each of them text or a tag
// reference; field 4 is the optional status tag.
void MainWindow::MaintainFileCount(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { MaintainFileCount(arguments); }))
        return;
    const ArgumentText args(arguments);
    const int statusTagId = args.hasFields(5) ? args.integer(4) : -1;
    bool folderOk = false;
    bool countOk = false;
    const QString folderText = textField(args.field(1), &folderOk).trimmed();
    const int maximum = numberField(args.field(2), &countOk);
    const int storage = ExportTarget::storageCode(args.field(0));
    // Local storage is based on the project folder and a medium on its mount point. Any other
    // storage leaves the base empty.
    QString base;
    if (storage == ExportTarget::Local)
        base = HMIMetaInfo::projectPath();
    else if (storage == ExportTarget::SdCard || storage == ExportTarget::UsbDisk)
        base = ExportTarget::forStorage(storage, HMIFunction_LogExport).mountPath();
    const QString folder = folderOk && countOk && !folderText.isEmpty() ? ExportTarget::confinedPath(base, folderText)
                                                                        : QString();
    // Each bad input, such as a reference that cannot be resolved, an empty name or a count that
    // is no number, has led to an empty folder by now, so this one test reports them all before
    // any file is touched.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        writeStatus(statusTagId, kStatusFailed);
        return;
    }
    // The count is held between 0 and 100: 250 keeps 100 files, and -5 is taken as 0.
    keepNewestFiles(folder, qBound(0, maximum, kMaxKeptFiles));
    writeStatus(statusTagId, kStatusDone);
}

void MainWindow::ExportTcpDataLog(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ExportTcpDataLog(arguments); }))
        return;
    const ArgumentText args(arguments);
    const int statusTagId = args.hasFields(3) ? args.integer(2) : -1;
    const int storage = ExportTarget::storageCode(args.field(0));
    // The capture already lies in the project folder, so local storage ends the call, and the
    // status tag keeps its value.
    if (storage == ExportTarget::Local)
        return;
    const ExportTarget target = ExportTarget::forStorage(storage, HMIFunction_LogExport);
    const QString folder = target.mountPath() + QStringLiteral("/TcpDatas");
    // The target is tested first, so no folder is created for an invalid one even though the path
    // was already put together.
    if (!target.isValid() || !QDir().mkpath(folder)) {
        writeStatus(statusTagId, kStatusFailed);
        return;
    }
    const bool moved = moveFileInto(HMIMetaInfo::projectPath() + QStringLiteral("/tcpData.cap"), folder);
    // Only a capture that has arrived in the folder gets its file time set.
    if (moved)
        fixExportFileTime(folder + QStringLiteral("/tcpData.cap"), true);
    writeStatus(statusTagId, moved ? kStatusDone : kStatusFailed);
}

void MainWindow::UmountDisk(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { UmountDisk(arguments); }))
        return;
    const ArgumentText args(arguments);
    const int statusTagId = args.hasFields(2) ? args.integer(1) : -1;
    writeStatus(statusTagId, kStatusBusy);
    bool ok = false;
    // Field 0, or the tag it references, chooses the medium: 0 for the SD card and 1 for the USB
    // disk. Other numbers fail before any logging is stopped.
    const int medium = numberField(args.field(0), &ok);
    if (!ok || (medium != 0 && medium != 1)) {
        writeStatus(statusTagId, kStatusFailed);
        return;
    }
    const int kind = medium == 0 ? HMIFunction_SdCardLog : HMIFunction_UDiskLog;
    // Data logging to the medium is stopped before the status is written, so done is not reported
    // while that logging has yet to be told to stop.
    if (HMIService *service = HMIService::getHMIService())
        service->stopDataLogWriteToDisk(static_cast<HMIFunctionType>(kind));
    const ExportTarget target = ExportTarget::forStorage(medium == 0 ? ExportTarget::SdCard : ExportTarget::UsbDisk,
                                                        HMIFunction_LogExport);
    writeStatus(statusTagId, target.isValid() ? kStatusDone : kStatusFailed);
}
