#include "PressGate.h"

#include "AbstractShapeItem.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "QSSMessageBox.h"
#include "UserModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kHoldEnded = 0;
constexpr int kHoldCancelled = 1;

// A project may word the boxes per item class; the runtime's catalogue
// words them once for every class.
QString gateText(const char *context, const char *text)
{
    const QString own = QCoreApplication::translate(context, text);
    return own == QLatin1String(text) ? QCoreApplication::translate("PressGate", text) : own;
}

// Shown without an event loop of its own: a press or release handler goes on
// (and may find its item gone) only through the box's own loop otherwise.
void showRefusal(const char *context, const QString &text)
{
    auto *box = new QSSMessageBox(QSSMessageBox::Warning, gateText(context, "Information"), text,
                                  HMIMetaInfo::mainWidget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

bool PressGate::refusesOffline(QObject *item, int writeTagId, const char *context)
{
    if (writeTagId < 0)
        return false;
    // The link's own state decides: an item shows "#####" for a tag whose
    // connection has not answered yet as for one whose connection was lost,
    // and only a lost link keeps the write from the controller. Without a
    // service the item's look is all there is to go by.
    HMIService *service = HMIService::getHMIService();
    const auto *shape = qobject_cast<const AbstractShapeItem *>(item);
    const bool lost = service ? service->isTagLinkDown(writeTagId) : shape && shape->isTagOffline();
    if (!lost)
        return false;
    showRefusal(context,
                gateText(context, "The connection to the controller is down: nothing was written."));
    return true;
}

void PressGate::writeFailed(const char *context)
{
    showRefusal(context, gateText(context, "The value could not be written to the controller."));
}

PressGate::Outcome PressGate::pass(QObject *item, const Steps &steps, QEventLoop **holdLoop)
{
    QPointer<QObject> alive(item);
    if (refusesOffline(item, steps.writeTagId, steps.context))
        return Refused;
    if (steps.authorizationId != -1) {
        const bool granted = userModel()->checkAuthority(steps.authorizationId, true);
        if (!alive)
            return Deleted;
        if (!granted)
            return Refused;
    }
    if (steps.confirm) {
        QSSMessageBox box(QSSMessageBox::Question, gateText(steps.context, "Information"),
                          gateText(steps.context, "Are you sure to operate?"),
                          HMIMetaInfo::mainWidget());
        const bool confirmed = box.exec() == 1;
        if (!alive)
            return Deleted;
        if (!confirmed)
            return Refused;
    }
    if (steps.holdMs > 0) {
        QEventLoop loop;
        *holdLoop = &loop;
        QTimer::singleShot(steps.holdMs, &loop, [&loop] { loop.exit(kHoldEnded); });
        const int outcome = loop.exec();
        if (!alive)
            return Deleted;
        *holdLoop = nullptr;
        if (outcome != kHoldEnded)
            return Cancelled;
    }
    return Granted;
}

void PressGate::cancel(QEventLoop *holdLoop)
{
    if (holdLoop)
        holdLoop->exit(kHoldCancelled);
}
