/*
 * Carries out the trend view commands, whose arguments arrive as one comma-separated text with the
 * item id first. Each command returns at once if runOnGuiThread takes the call over; otherwise it
 * looks up the view and acts on it or on its chart. An id that leads to no trend view makes the
 * command do nothing.
 */
#include "MainWindow.h"

#include "Chart.h"
#include "HMIService.h"
#include "TrendView.h"

#include <QDateTime>

namespace {

int trendViewId(const QString &arguments)
{
    // For "12, 30, 31" this gives 12; a first field that is no number gives 0.
    return arguments.section(QLatin1Char(','), 0, 0).trimmed().toInt(nullptr, 10);
}

// A tag's value as text; a tag id below 1 names no tag.
QString tagText(const QString &field)
{
    // A field that is no number becomes 0 and so counts as naming no tag; the result is then an
    // empty text.
    const int tagId = field.trimmed().toInt();
    HMIService *service = HMIService::getHMIService();
    if (tagId < 1 || !service)
        return QString();
    return service->tagValue(tagId).toString();
}

} // namespace

TrendView *MainWindow::trendViewOf(int itemId) const
{
    QGraphicsItem *item = itemById(itemId);
    // QGraphicsItem is not a QObject, so the item must first yield its QGraphicsObject before
    // qobject_cast can test its class. An unknown id, a plain item and an item of another class
    // all end in null.
    if (!item || !item->toGraphicsObject())
        return nullptr;
    return qobject_cast<TrendView *>(item->toGraphicsObject());
}

void MainWindow::TrendViewStartStop(const QString &arguments)
{
    // The lambda copies the text, so it stays valid if the call runs after the caller has
    // returned.
    if (runOnGuiThread([=] { TrendViewStartStop(arguments); }))
        return;
    TrendView *view = trendViewOf(trendViewId(arguments));
    if (view && view->xMode() == 0)
        view->chart()->slot_startTrend();
}

void MainWindow::TrendViewScrollForward(const QString &arguments)
{
    if (runOnGuiThread([=] { TrendViewScrollForward(arguments); }))
        return;
    if (TrendView *view = trendViewOf(trendViewId(arguments)))
        view->chart()->slot_goNext();
}

void MainWindow::TrendViewScrollBack(const QString &arguments)
{
    if (runOnGuiThread([=] { TrendViewScrollBack(arguments); }))
        return;
    if (TrendView *view = trendViewOf(trendViewId(arguments)))
        view->chart()->slot_goPrevious();
}

void MainWindow::TrendViewBackToBeginning(const QString &arguments)
{
    if (runOnGuiThread([=] { TrendViewBackToBeginning(arguments); }))
        return;
    TrendView *view = trendViewOf(trendViewId(arguments));
    if (view && view->xMode() == 0)
        view->chart()->slot_goCurrent();
}

void MainWindow::TrendViewRulerForward(const QString &arguments)
{
    if (runOnGuiThread([=] { TrendViewRulerForward(arguments); }))
        return;
    TrendView *view = trendViewOf(trendViewId(arguments));
    if (!view || !view->showRuler())
        return;
    // The stop follows the move directly, so that one call does not leave the ruler moving.
    view->chart()->slot_moveRulerRight();
    view->chart()->slot_stopMovingRuler();
}

void MainWindow::TrendViewRulerBackward(const QString &arguments)
{
    if (runOnGuiThread([=] { TrendViewRulerBackward(arguments); }))
        return;
    TrendView *view = trendViewOf(trendViewId(arguments));
    if (!view || !view->showRuler())
        return;
    view->chart()->slot_moveRulerLeft();
    view->chart()->slot_stopMovingRuler();
}

void MainWindow::TrendViewSetRulerMode(const QString &arguments)
{
    if (runOnGuiThread([=] { TrendViewSetRulerMode(arguments); }))
        return;
    // Each call flips the ruler, so two calls restore the earlier state.
    if (TrendView *view = trendViewOf(trendViewId(arguments)))
        view->setShowRuler(!view->showRuler());
}

void MainWindow::TrendViewQueryTrendByTime(const QString &arguments)
{
    if (runOnGuiThread([=] { TrendViewQueryTrendByTime(arguments); }))
        return;
    const QStringList fields = arguments.split(QLatin1Char(','));
    // With "12,30,31" the view is item 12, and tags 30 and 31 hold the start and end times.
    // Further fields are ignored.
    if (fields.size() < 3)
        return;
    TrendView *view = trendViewOf(trendViewId(arguments));
    if (!view)
        return;
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // A tag text that does not match the format, an empty one included, gives an invalid
    // QDateTime, so goSpecificPos can receive invalid times.
    const QDateTime start = QDateTime::fromString(tagText(fields.at(1)), format);
    const QDateTime end = QDateTime::fromString(tagText(fields.at(2)), format);
    if (view->xMode() == 0)
        view->chart()->goSpecificPos(start, end);
}
