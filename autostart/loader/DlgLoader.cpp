/*
 * Shows transfer progress in a frameless dialog and keeps the gzmod state in step with it.
 * showLoader() sets the state to 1; the close button and the timer of hideLater() both end in
 * hideEvent(), which settles the state and may restart the runtime.
 */
#include "DlgLoader.h"

#include "PanelAutostartMetaDate.h"
#include "RuntimeRestart.h"
#include "ServerAutoRun.h"
#include "SupervisorPictures.h"
#include "UpdateServerState.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>
#include <QtCore/QTimer>

namespace {

constexpr int kIconSize = 32;

} // namespace

DlgLoader::DlgLoader(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::BypassGraphicsProxyWidget),
      m_progress(new QProgressBar(this))
{
    initSupervisorPictures();
    // This start value lasts until the first hide, which sets the bar to 0.
    m_progress->setValue(kInitialProgress);
    auto *close = new QToolButton(this);
    close->setIcon(QIcon(QStringLiteral(":/images/close.png")));
    close->setIconSize(QSize(kIconSize, kIconSize));
    connect(close, &QToolButton::clicked, this, &QDialog::hide);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_progress);
    layout->addWidget(close);
    const QWidget *screen = parent ? parent->window() : nullptr;
    const int width = screen ? screen->width()
                             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().width() : 800);
    // Half the width of the parent's window, so 400 for 800; the height comes from the layout,
    // which must be filled before this.
    resize(width / 2, sizeHint().height());
}

void DlgLoader::showLoader()
{
    UpdateServerState::setGzmod(1);
    if (isHidden())
        show();
}

void DlgLoader::setProgress(int value)
{
    m_progress->setValue(value);
}

int DlgLoader::progress() const
{
    return m_progress->value();
}

void DlgLoader::hideLater()
{
    // The state drops at once, while the bar stays visible for kHideDelayMs; hideEvent() then sets
    // the state again.
    UpdateServerState::setGzmod(0);
    QTimer::singleShot(kHideDelayMs, this, &QWidget::hide);
}

void DlgLoader::hideEvent(QHideEvent *event)
{
    const bool reduction = UpdateServerState::versionReduction();
    // With a runtime load pending, a version reduction keeps the state at 1 and skips the restart;
    // otherwise the state is cleared first and the runtime restarted. With no load pending, the
    // state simply follows the reduction flag.
    if (ServerAutoRun::loadruntime) {
        if (reduction) {
            PanelAutostartMetaDate::log(0, "reduce version come timeout,this is an error");
            UpdateServerState::setGzmod(1);
        } else {
            PanelAutostartMetaDate::log(1, "timeout restart runtime");
            UpdateServerState::setGzmod(0);
            restartRuntime();
        }
    } else {
        UpdateServerState::setGzmod(reduction ? 1 : 0);
    }
    m_progress->setValue(0);
    QDialog::hideEvent(event);
}
