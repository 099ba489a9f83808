// Report system functions: the history query of a report view and the export
// of the rows such a query finds. Each one runs on the GUI thread.
#include "MainWindow.h"

#include "ArgumentText.h"
#include "DataExportThread.h"
#include "DateTimeField.h"
#include "ExportTarget.h"
#include "HMIFunctionType.h"
#include "HMIService.h"
#include "ReportQueryTimes.h"
#include "ReportView.h"
#include "ScreenScene.h"

namespace {

constexpr int kStatusBusy = 2;
constexpr int kStatusFailed = 12;

void writeReportStatus(int tagId, int code)
{
    // Ids of 0 and below stand for "no status tag", so callers may pass their -1 without a test.
    if (tagId <= 0)
        return;
    if (HMIService *service = HMIService::getHMIService())
        service->setTagValue(tagId, QVariant(code), 0, 0, false, true, 0, false);
}

QVariant tagValueOf(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    // Without a tag or a service the result is an invalid value, whose text is empty;
    // QueryHistoryReport refuses that as a missing condition.
    return tagId > 0 && service ? service->tagValue(tagId) : QVariant();
}

// A tag id argument: a trailing "%1" dropped, a decimal number truncated.
int tagArgument(const QString &field)
{
    // " 12%1" gives 12 and "12.7" gives 12. A text that is no number gives 0, which the helpers
    // here treat as no tag.
    QString text = field.trimmed();
    if (text.endsWith(QLatin1String("%1")))
        text.chop(2);
    return int(text.toDouble());
}

// How a date-and-time field of a loaded screen shows the tag, if one does.
ReportQueryTimes::Field timeFieldOf(const QMap<int, ScreenScene *> &scenes, int tagId)
{
    if (tagId <= 0)
        return ReportQueryTimes::NoField;
    for (ScreenScene *scene : scenes) {
        if (!scene)
            continue;
        for (QGraphicsItem *item : scene->items()) {
            const auto *field = dynamic_cast<const DateTimeField *>(item);
            // The first field found for the tag decides. Showing the date without the time makes
            // it a date field; each other combination counts as a moment.
            if (field && field->tagId() == tagId)
                return field->displayDate() && !field->displayTime() ? ReportQueryTimes::DateField
                                                                     : ReportQueryTimes::MomentField;
        }
    }
    return ReportQueryTimes::NoField;
}

} // namespace

ReportView *MainWindow::reportView(int reportId) const
{
    // An unknown id gives a null pointer, as does a view that has since been destroyed.
    return m_reportViews.value(reportId);
}

void MainWindow::retranslateReports()
{
    for (const QPointer<ReportView> &view : qAsConst(m_reportViews)) {
        // The guarded pointer turns null when its view is deleted, while the entry stays in the
        // map.
        if (view)
            view->changeLanguage();
    }
}

void MainWindow::QueryHistoryReport(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { QueryHistoryReport(arguments); }))
        return;
    const ArgumentText args(arguments);
    const int reportId = argumentNumber(args.field(0));
    const int statusArgument = args.hasFields(6) ? argumentNumber(args.field(5)) : -1;
    // An absent field and numbers below 1 both become -1, so the status writes do nothing.
    const int statusTagId = statusArgument < 1 ? -1 : statusArgument;
    const int conditionTagId = argumentNumber(args.field(1));
    const QString condition = tagValueOf(conditionTagId).toString();
    if (condition.isEmpty()) {
        writeReportStatus(statusTagId, kStatusFailed);
        return;
    }
    // Kept in the window because ExportDataLogsByQueryParameter uses it later. It is replaced even
    // if the times below are then refused.
    m_reportQueryNumber = argumentNumber(args.field(2));
    ReportQueryTimes times;
    const int startTagId = tagArgument(args.field(3));
    const int endTagId = tagArgument(args.field(4));
    // The kind of input field showing each tag is passed along, so that a value entered as a bare
    // date can be told from a full moment.
    if (ReportQueryTimes::fromValues(tagValueOf(startTagId), tagValueOf(endTagId), &times, timeFieldOf(m_loadedScenes, startTagId),
                                     timeFieldOf(m_loadedScenes, endTagId))
        != ReportQueryTimes::Valid) {
        writeReportStatus(statusTagId, kStatusFailed);
        return;
    }
    ReportView *view = m_reportViews.value(reportId);
    if (!view)
        return;
    view->queryHistoryReport(reportId, condition, times.start, times.end, m_reportQueryNumber, conditionTagId,
                             statusTagId);
    // The query text and header are kept for a later export, so a history query has to run before
    // ExportDataLogsByQueryParameter can use them. A call that ended earlier leaves the previous
    // pair in place.
    m_reportHistorySql = view->historySql();
    m_reportHistoryHeader = view->historyHeader();
}

void MainWindow::ExportDataLogsByQueryParameter(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ExportDataLogsByQueryParameter(arguments); }))
        return;
    const ArgumentText args(arguments);
    const int queryTagId = tagArgument(args.field(3));
    const int statusArgument = args.hasFields(7) ? tagArgument(args.field(6)) : -1;
    const int statusTagId = statusArgument < 1 ? -1 : statusArgument;
    ReportQueryTimes times;
    const int startTagId = tagArgument(args.field(4));
    const int endTagId = tagArgument(args.field(5));
    const ReportQueryTimes::Outcome outcome = ReportQueryTimes::fromValues(
        tagValueOf(startTagId), tagValueOf(endTagId), &times, timeFieldOf(m_loadedScenes, startTagId), timeFieldOf(m_loadedScenes, endTagId));
    // This is the one outcome that stops the export here, while QueryHistoryReport goes on only
    // with Valid.
    if (outcome == ReportQueryTimes::StartAfterEnd)
        return; // an end before the start exports nothing and reports nothing
    ExportTarget target = ExportTarget::forStorage(ExportTarget::storageCode(args.field(0)), HMIFunction_LogExport);
    if (!target.prepare()) {
        writeReportStatus(statusTagId, kStatusFailed);
        return;
    }
    // Busy is written before the start, because the export receives the same tag and its own
    // result must not be overwritten. If it cannot start, Failed replaces Busy at once.
    writeReportStatus(statusTagId, kStatusBusy);
    if (!DataExportThread::startExportByQueryParameter(DataExportThread::DataLogs, target.folder(),
                                                       QStringLiteral("UTF-8"), statusTagId, queryTagId,
                                                       m_reportQueryNumber, tagValueOf(queryTagId).toString(),
                                                       times.start, times.end, m_reportHistorySql,
                                                       m_reportHistoryHeader))
        writeReportStatus(statusTagId, kStatusFailed);
}
