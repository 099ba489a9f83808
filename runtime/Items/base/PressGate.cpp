#include "PressGate.h"

#include "HMIMetaInfo.h"
#include "QSSMessageBox.h"
#include "UserModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kHoldEnded = 0;
constexpr int kHoldCancelled = 1;

} // namespace

PressGate::Outcome PressGate::pass(QObject *item, const Steps &steps, QEventLoop **holdLoop)
{
    QPointer<QObject> alive(item);
    if (steps.authorizationId != -1) {
        const bool granted = userModel()->checkAuthority(steps.authorizationId, true);
        if (!alive)
            return Deleted;
        if (!granted)
            return Refused;
    }
    if (steps.confirm) {
        QSSMessageBox box(QSSMessageBox::Question, QCoreApplication::translate(steps.context, "Information"),
                          QCoreApplication::translate(steps.context, "Are you sure to operate?"),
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
