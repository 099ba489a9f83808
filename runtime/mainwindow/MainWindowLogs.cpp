// Log system functions and their script forms: logging started and stopped,
// logs cleared and copied, a tag or a group logged at once.
#include "MainWindow.h"

#include "ArgumentText.h"
#include "DataView.h"
#include "HMIService.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QDateTime>
#include <QGraphicsProxyWidget>
#include <QScriptValue>

namespace {

// First field of the argument text when a data log is meant. JS_ClearLog() builds its argument
// with the same word, so both sides have to change together.
const QLatin1String kDataLogWord("Data log");
// Serves both to write tag times as text and to check the times scripts pass in, so copyDataLog()
// gets the same form from either route.
const QLatin1String kTimeFormat("yyyy-MM-dd hh:mm:ss");

// The comparison is exact: "Data log,3" means data log 3, while any other first field makes the
// callers treat the id as an alarm log's.
bool isDataLog(const ArgumentText &args)
{
    return args.field(0) == kDataLogWord;
}

// Turns a tag's value into the time text copyDataLog() is given. A date value is formatted
// directly, and a positive number counts as milliseconds since 1970, so 1000 is one second after
// it, shown in local time. Anything else, 0 included, is passed on as its plain text.
QString tagTimeText(HMIService *service, int tagId)
{
    const QVariant value = service->tagValue(tagId);
    QDateTime time = value.toDateTime();
    if (!time.isValid()) {
        bool number = false;
        const qint64 ms = value.toLongLong(&number);
        if (number && ms > 0)
            time = QDateTime::fromMSecsSinceEpoch(ms);
    }
    return time.isValid() ? time.toString(kTimeFormat) : value.toString();
}

} // namespace

void MainWindow::StartLogging(const QString &arguments)
{
    // When the call comes from another thread, it is handed over with its own copy of the
    // arguments and this one ends. The other functions here start the same way.
    if (runOnGuiThread([this, arguments] { StartLogging(arguments); }))
        return;
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    const ArgumentText args(arguments);
    if (isDataLog(args))
        service->startDataLogging(args.integer(1), true);
    else
        service->startAlarmLogging(args.integer(1), true);
}

// Uses the same service calls as StartLogging(), with false to stop.
void MainWindow::StopLogging(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { StopLogging(arguments); }))
        return;
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    const ArgumentText args(arguments);
    if (isDataLog(args))
        service->startDataLogging(args.integer(1), false);
    else
        service->startAlarmLogging(args.integer(1), false);
    // The closed databases reach the storage; nothing here waits for it.
    FileSync::syncAllInBackground();
}

void MainWindow::ClearLog(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ClearLog(arguments); }))
        return;
    if (HMIService *service = HMIService::getHMIService()) {
        const ArgumentText args(arguments);
        service->clearLog(args.integer(1), isDataLog(args));
    }
}

// Fields 0 and 1 are the source and target logs, and field 4 is the replace tag. Fields 2 and 3
// are tag ids, not times: the start and end are read from those tags when the copy runs.
void MainWindow::CopyDataLog(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { CopyDataLog(arguments); }))
        return;
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    const ArgumentText args(arguments);
    service->copyDataLog(args.integer(0), args.integer(1), tagTimeText(service, args.integer(2)),
                         tagTimeText(service, args.integer(3)), args.integer(4));
}

void MainWindow::LogTag(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { LogTag(arguments); }))
        return;
    if (HMIService *service = HMIService::getHMIService())
        service->LogTagInfo(ArgumentText(arguments).integer(0));
}

void MainWindow::LogTagGroup(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { LogTagGroup(arguments); }))
        return;
    if (HMIService *service = HMIService::getHMIService())
        service->LogGroupInfo(ArgumentText(arguments).integer(0));
}

// The argument is ignored, so the repeated call on the GUI thread passes none.
void MainWindow::OpenAllLogs(const QString &)
{
    if (runOnGuiThread([this] { OpenAllLogs(); }))
        return;
    if (HMIService *service = HMIService::getHMIService())
        service->startLoggingSystem();
}

void MainWindow::CloseAllLogs(const QString &)
{
    if (runOnGuiThread([this] { CloseAllLogs(); }))
        return;
    if (HMIService *service = HMIService::getHMIService())
        service->stopLoggingSystem();
    // Runs even when there is no service to stop.
    FileSync::syncAllInBackground();
}

// Ids below 1 are dropped here, before they are turned into the text form LogTag() takes.
void MainWindow::JS_LogTag(int tagId)
{
    if (tagId >= 1)
        LogTag(QString::number(tagId));
}

void MainWindow::JS_LogTagGroup(QScriptValue groupId)
{
    LogTagGroup(groupId.toString());
}

void MainWindow::JS_ClearLog(QScriptValue logId)
{
    // scripts clear data logs only
    ClearLog(kDataLogWord + QLatin1Char(',') + logId.toString());
}

// Takes the times as text, where CopyDataLog() takes tags. Both must fit kTimeFormat: "2024-01-31
// 08:00:00" passes, "2024-01-31" does not. If either fails, nothing is copied.
void MainWindow::JS_CopyDataLog(int sourceLogId, int targetLogId, QScriptValue startTime, QScriptValue endTime,
                                int replaceTagId)
{
    const QString start = startTime.toString();
    const QString end = endTime.toString();
    if (!QDateTime::fromString(start, kTimeFormat).isValid() || !QDateTime::fromString(end, kTimeFormat).isValid()) {
        const QString message = tr("script CopyDataLog time error");
        // Queued, so the message is handled in the window's thread and the script's call returns
        // without waiting for it.
        QMetaObject::invokeMethod(this, [this, message] { slot_handleScriptErrorMessage(message); }, Qt::QueuedConnection);
        return;
    }
    // Captures by value, because the copy may run after this function has returned and its strings
    // are gone.
    const auto copy = [=] {
        if (HMIService *service = HMIService::getHMIService())
            service->copyDataLog(sourceLogId, targetLogId, start, end, replaceTagId);
    };
    if (runOnGuiThread(copy))
        return;
    copy();
}

// The item is looked up inside the lambda, so the scene is touched on the GUI thread alone. Text
// that is not a number gives id 0.
void MainWindow::PrintLog(const QString &arguments)
{
    const int itemId = ArgumentText(arguments).field(0).trimmed().toInt();
    const auto print = [this, itemId] {
        // A graphics item is not a QObject by itself, hence dynamic_cast; the hosted widget is
        // one. An item that is missing, or hosts something other than a DataView, prints nothing.
        auto *host = dynamic_cast<QGraphicsProxyWidget *>(itemById(itemId));
        if (auto *view = host ? qobject_cast<DataView *>(host->widget()) : nullptr)
            view->slot_print();
    };
    if (runOnGuiThread(print))
        return;
    print();
}
