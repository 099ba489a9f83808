#include "ConfigPanel.h"

#include "AboutProtocolPage.h"
#include "ActivityCounter.h"
#include "BlackLightPage.h"
#include "BuzzerPage.h"
#include "DateTimePage.h"
#include "DownloadPage.h"
#include "FaultSummary.h"
#include "PLC_HMI_DownloadPage.h"
#include "RemovableWatch.h"
#include "FlashToolsPage.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "LanguagePage.h"
#include "LoginPage.h"
#include "MainPanel.h"
#include "PageScroller.h"
#include "MessageDlg.h"
#include "DualNetWokPage.h"
#include "NetWokPage.h"
#include "WifiSetting.h"
#include "PanelAutostartMetaDate.h"
#include "PanelScreen.h"
#include "PLCSetting.h"
#include "PasswordLineEdit.h"
#include "MainWidget.h"
#include "RestorePage.h"
#include "RuntimeSettings.h"
#include "ScreensaverPage.h"
#include "SecurityPage.h"
#include "SettingsPages.h"
#include "StartScreenPage.h"
#include "ShowTooltips.h"
#include "UtilsHelper.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>

using namespace SettingsPages;

namespace {

bool beepsOnClick(const QObject *pressed)
{
    const auto *widget = qobject_cast<const QWidget *>(pressed);
    if (!widget || !widget->isEnabled())
        return false;
    return pressed->inherits("QAbstractButton") || pressed->inherits("QAbstractSlider")
        || pressed->inherits("QAbstractSpinBox") || pressed->inherits("QComboBox")
        || pressed->inherits("QLineEdit") || pressed->objectName() == QLatin1String("qt_scrollarea_viewport");
}

} // namespace

ConfigPanel::ConfigPanel(QWidget *parent)
    : QWidget(parent),
      m_isLogon(RuntimeSettings::getValue("/password/local").toString().isEmpty()),
      m_currentPageId(m_isLogon ? Menu : Login),
      m_mainPanel(nullptr),
      m_loginPage(nullptr),
      m_titleLabel(new QLabel(this)),
      m_backButton(new QPushButton(this)),
      m_mainLayout(new QVBoxLayout(this)),
      m_logoffTimer(new QTimer(this)),
      m_messageBox(new MessageDlg(this)),
      m_activity(std::make_unique<ActivityCounter>()),
      m_mountTimer(new QTimer(this)),
      m_dirWatcher(nullptr),
      m_watch(new RemovableWatch(this))
{
    setWindowTitle(tr("Control Panel"));
    m_titleLabel->setObjectName(QStringLiteral("606060"));
    m_backButton->setObjectName(QStringLiteral("Back"));
    m_backButton->setMinimumSize(120, 40);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(m_titleLabel);
    header->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    header->addWidget(m_backButton);
    m_mainLayout->addLayout(header);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("QFrame{ border-top: 1px solid #4b81ba; }"));
    m_mainLayout->addWidget(line);

    m_mainPanel = new MainPanel(this);
    m_loginPage = new LoginPage(this);
    m_mainLayout->addWidget(m_mainPanel, 1);
    m_mainLayout->addWidget(m_loginPage, 1);
    m_mainPanel->setVisible(m_isLogon);
    m_loginPage->setVisible(!m_isLogon);
    m_pages.insert(Login, m_loginPage);
    m_pages.insert(Menu, m_mainPanel);

    m_logoffTimer->setSingleShot(true);
    // A test of the whole supervisor shortens the log-off time from outside
    // (a host build under its panel root only).
    bool shortened = false;
    const int logoffMs = qEnvironmentVariableIntValue("PANEL_SETTINGS_LOGOFF_MS", &shortened);
    if (shortened && logoffMs > 0 && !UtilsHelper::panelRoot().isEmpty())
        m_logoffMs = logoffMs;
    m_messageBox->hide();
    // The box is a window of its own above the main widget on the panel's screen.
    if (PanelScreen *screen = PanelAutostartMetaDate::panelScreen()) {
        if (QGraphicsProxyWidget *proxy = screen->embed(m_messageBox))
            proxy->setZValue(PanelScreen::kSupervisorLayer + 1);
    }
    qApp->installEventFilter(this);

    connect(m_backButton, &QPushButton::clicked, this, &ConfigPanel::slot_pageBack);
    connect(m_mainPanel, &MainPanel::pageRequested, this, &ConfigPanel::slot_changePage);
    connect(m_loginPage, &LoginPage::logon, this, &ConfigPanel::slot_logon);
    connect(m_loginPage->passwordEdit(), &QLineEdit::textChanged, this, &ConfigPanel::slot_lineEditTooltip);
    connect(m_logoffTimer, &QTimer::timeout, this, &ConfigPanel::slot_autoLogoff);
    watchDevices();
    retranslateUi();
}

ConfigPanel::~ConfigPanel()
{
    qApp->removeEventFilter(this);
    RuntimeSettings::releaseSystemSettings();
    closeUsbThread();
}

QWidget *ConfigPanel::findPage(int id) const
{
    return m_pages.value(id, nullptr);
}

void ConfigPanel::stopLoginCountdown()
{
    m_loginPage->stopCalibrateCountdown();
}

void ConfigPanel::updateLayout()
{
    m_mainPanel->initLayout();
    emit changeLayout();
}

void ConfigPanel::closeAllMessages()
{
    if (m_messageBox->isVisible())
        m_messageBox->reject();
    closeNetworkPageMessage();
}

void ConfigPanel::closeNetworkPageMessage()
{
    if (auto *page = qobject_cast<NetWokPage *>(findPage(Network)))
        page->closeMessage();
    else if (auto *dual = qobject_cast<DualNetWokPage *>(findPage(Network)))
        dual->closeMessage();
}

bool ConfigPanel::leaves(int id) const
{
    // A visit that began with an inserted disk ends with Back on its page.
    return id < 0
        || (id == Back
            && (m_currentPageId == Menu || m_currentPageId == Login
                || (m_currentPageId == Download && m_enteredByDisk)));
}

void ConfigPanel::leavePanel()
{
    m_enteredByDisk = false;
    HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
    if (!loader)
        return;
    if (loader->isRunning()) {
        PanelAutostartMetaDate::log(1, "settings panel left");
        window()->hide();
        return;
    }
    PanelAutostartMetaDate::log(1, "settings panel left: starting PanelRuntime");
    // Once started, the runtime's screens must not stay covered by the panel.
    // A runtime that could not start (no project, a program that does not
    // run) leaves the panel up: hidden, it would leave an empty screen.
    if (loader->start(false, false) && loader->isRunning()) {
        window()->hide();
        return;
    }
    PanelAutostartMetaDate::log(0, "settings panel stays: no runtime started");
}

QWidget *ConfigPanel::pageFor(int id)
{
    // The log-in page and the menu are in the table from the start; the
    // others are made on first use.
    if (QWidget *page = m_pages.value(id, nullptr))
        return page;
    QWidget *page = makePage(id);
    if (!page)
        return nullptr;
    page->hide();
    m_mainLayout->addWidget(new PageScroller(page, this), 1);
    m_pages.insert(id, page);
    return page;
}

QWidget *ConfigPanel::makePage(int id)
{
    switch (id) {
    case Security: {
        auto *page = new SecurityPage(this);
        connect(page, &SecurityPage::goback, this, &ConfigPanel::slot_pageBack);
        return page;
    }
    case Buzzer: {
        auto *page = new BuzzerPage(this);
        connect(page, &BuzzerPage::goback, this, &ConfigPanel::slot_pageBack);
        return page;
    }
    case ScreenSaver: {
        auto *page = new ScreensaverPage(this);
        connect(page, &ScreensaverPage::goback, this, &ConfigPanel::slot_pageBack);
        connect(page->saverMinutesBox(), QOverload<int>::of(&QSpinBox::valueChanged), this,
                &ConfigPanel::slot_spinBoxTooltip);
        connect(page->backlightMinutesBox(), QOverload<int>::of(&QSpinBox::valueChanged), this,
                &ConfigPanel::slot_spinBoxTooltip);
        return page;
    }
    case BlackLight: {
        auto *page = new BlackLightPage(this);
        connect(page, &BlackLightPage::goback, this, &ConfigPanel::slot_pageBack);
        return page;
    }
    case Language: {
        auto *page = new LanguagePage(this);
        connect(page, &LanguagePage::goback, this, &ConfigPanel::slot_pageBack);
        return page;
    }
    case Restore: {
        auto *page = new RestorePage(this);
        connect(page, &RestorePage::goback, this, &ConfigPanel::slot_pageBack);
        connect(page, &RestorePage::restored, this, [] {
            if (auto *widget = PanelAutostartMetaDate::mainWidget())
                widget->endAfterRestore();
        });
        return page;
    }
    case StartScreen: {
        auto *page = new StartScreenPage(this);
        connect(page, &StartScreenPage::goback, this, &ConfigPanel::slot_pageBack);
        return page;
    }
    case FlashTools: {
        auto *page = new FlashToolsPage(this);
        // With an identity stored the page is no longer offered.
        connect(page, &FlashToolsPage::identityWritten, this, [this] { m_mainPanel->removeEntry(FlashTools); });
        return page;
    }
    case PlcSettings: {
        auto *page = new PLCSetting(this);
        connect(page, &PLCSetting::goback, this, &ConfigPanel::slot_pageBack);
        return page;
    }
    case AboutOpenSource:
        return new AboutProtocolPage(this);
    case Network: {
        if (HMIMetaInfo::deviceType() == 114) {
            auto *page = new DualNetWokPage(this);
            connect(page, &DualNetWokPage::goback, this, &ConfigPanel::slot_pageBack);
            return page;
        }
        auto *page = new NetWokPage(this);
        connect(page, &NetWokPage::goback, this, &ConfigPanel::slot_pageBack);
        return page;
    }
    case Wifi:
        return new WifiSetting(this);
    case DateTime: {
        auto *page = new DateTimePage(this);
        connect(page, &DateTimePage::goback, this, &ConfigPanel::slot_pageBack);
        connect(this, &ConfigPanel::changeLayout, page, &DateTimePage::slot_sizeRejust);
        connect(page->cycleBox(), QOverload<int>::of(&QSpinBox::valueChanged), this, &ConfigPanel::slot_spinBoxTooltip);
        return page;
    }
    case Download: {
        auto *page = new DownloadPage(this);
        page->setDiskSource([this] { return m_watch->disks(); });
        return page;
    }
    case PlcDownload: {
        auto *page = new PLC_HMI_DownloadPage(this);
        page->setDiskSource([this] { return m_watch->disks(); });
        return page;
    }
    case SettingsPages::FaultSummary: {
        MainWidget *widget = PanelAutostartMetaDate::mainWidget();
        return new ::FaultSummary(widget ? widget->iotSysValue() : nullptr, this);
    }
    default:
        return nullptr;
    }
}

void ConfigPanel::slot_changePage(int id)
{
    // The built-in password opens every panel alike: while it holds, the
    // one page a logged-on operator gets is the one that changes it.
    if (m_isLogon && id != Security && SecurityPage::localPasswordIsBuiltIn()) {
        PanelAutostartMetaDate::log(1, "settings panel: the built-in password is changed first (asked for %d)", id);
        id = Security;
    }
    if (leaves(id)) {
        leavePanel();
        return;
    }
    m_logoffTimer->start(m_logoffMs);
    int target = m_isLogon ? id : int(Login);
    if (!m_isLogon && id != Login && id != Back)
        PanelAutostartMetaDate::log(1, "settings panel: logged off, the log-in page for page %d", id);
    // On a disk visit the password page (asked first after the log-on with
    // the built-in password) leads on to the disk's page once it is changed.
    if (target == Back && m_enteredByDisk && m_currentPageId == Security)
        target = downloadPageId();
    if (target == Back)
        target = Menu;
    // The log-in page says when a disk brought it up (also when it shows already).
    if (target == Login)
        m_loginPage->setDiskNoteShown(m_enteredByDisk);
    if (target < 0 || target > kLastPage || target == m_currentPageId || !isAvailable(target))
        return;
    if (target == Calibrate) {
        UtilsHelper::calibrate(RuntimeSettings::getValue("CursorVisible").toBool());
        return;
    }
    if (target == Reboot) {
        askReboot();
        return;
    }
    QWidget *page = pageFor(target);
    if (!page)
        return;
    m_titleLabel->setText(page->windowTitle());
    closeNetworkPageMessage();
    if (QWidget *shown = findPage(m_currentPageId))
        shown->hide();
    m_currentPageId = target;
    if (target == Login)
        m_loginPage->stopCalibrateCountdown();
    page->show();
    PanelAutostartMetaDate::log(1, "settings panel: page %d", target);
}

void ConfigPanel::askReboot()
{
    m_messageBox->setMessage(tr("Do you want to reboot the device?"), MessageDlg::Question);
    if (m_messageBox->exec() != QDialog::Accepted)
        return;
    PanelAutostartMetaDate::log(1, "reboot asked on the settings panel");
    UtilsHelper::Reboot();
}

void ConfigPanel::slot_pageBack()
{
    slot_changePage(Back);
    update();
}

void ConfigPanel::slot_logon()
{
    m_isLogon = true;
    // The editor's length tip would stay over the menu.
    showTooltips(nullptr, QString());
    PanelAutostartMetaDate::log(1, "settings panel: logged on");
    slot_changePage(m_enteredByDisk ? downloadPageId() : int(Menu));
}

void ConfigPanel::slot_autoLogoff()
{
    m_isLogon = false;
    PanelAutostartMetaDate::log(1, "settings panel: logged off after %d ms without a touch", m_logoffMs);
    if (m_messageBox->isVisible())
        m_messageBox->reject();
    emit closeMessageBox();
    // Hidden over the runtime, the panel turns to its log-in page at once:
    // whatever opens it next (Settings, a disk) must not show a page first.
    if (!window()->isVisible()) {
        slot_changePage(Login);
        m_logoffTimer->stop();   // nobody is logged on: nothing to end
        return;
    }
    slot_changePage(m_currentPageId == Login ? -1 : int(Login));
}

void ConfigPanel::slot_lineEditTooltip(const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (edit)
        showTooltips(edit, QStringLiteral("%1/%2").arg(text.length()).arg(edit->maxLength()));
}

void ConfigPanel::slot_spinBoxTooltip()
{
    auto *spin = qobject_cast<QSpinBox *>(sender());
    // Under an open keyboard the tip would lie on its keys (and stay there):
    // the keyboard tells the range itself when it refuses a key.
    if (spin && !QGuiApplication::inputMethod()->isVisible())
        showTooltips(spin, QStringLiteral("%1/%2").arg(spin->minimum()).arg(spin->maximum()));
}

void ConfigPanel::slot_showMessage(const QString &text)
{
    if (m_messageBox->isVisible())
        return;
    window()->show();
    m_messageBox->setMessage(text, MessageDlg::Notice);
    m_messageBox->open();
}

void ConfigPanel::retranslateUi()
{
    m_backButton->setText(tr("Back"));
    const QWidget *shown = findPage(m_currentPageId);
    m_titleLabel->setText(m_currentPageId == Menu || !shown ? tr("Control Panel") : shown->windowTitle());
}

void ConfigPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

bool ConfigPanel::isPanelInput(const QObject *target) const
{
    // The supervisor's own windows: the panel, its pages and their boxes
    // (windows of their own, parented to a page or to none), the main widget
    // around it. A press on the screen where the runtime draws is none of
    // them.
    const QWidget *panelWindow = window();
    const QWidget *last = nullptr;
    for (auto *widget = qobject_cast<const QWidget *>(target); widget; widget = widget->parentWidget()) {
        if (widget == this || widget == panelWindow)
            return true;
        last = widget;
    }
    return last && last->inherits("QDialog");
}

void ConfigPanel::onPress(QObject *pressed)
{
    if (HMIMetaInfo::beepClickEnabled() && beepsOnClick(pressed))
        UtilsHelper::Beep(false);
    if (auto *edit = qobject_cast<QLineEdit *>(pressed)) {
        // The soft keyboard follows the active window.
        if (QWidget *window = edit->window())
            QApplication::setActiveWindow(window);
    }
    if (!isPanelInput(pressed))
        return;
    if (m_isLogon)
        m_logoffTimer->start(m_logoffMs);
    else if (m_loginPage->isVisible())
        m_loginPage->stopCalibrateCountdown();
}

bool ConfigPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The menu offers Download while a disk is there.
        if (watched->inherits("MainPanel"))
            m_mainPanel->setDownloadEnabled(scanRemovableDisks(nullptr));
        break;
    case QEvent::MouseButtonPress:
        onPress(watched);
        Q_FALLTHROUGH();
    case QEvent::MouseMove:
    case QEvent::Wheel:
        countActivity(event);
        break;
    case QEvent::KeyPress:
        // Typing on the panel's keypad keeps the log-on as a press does.
        if (m_isLogon && isPanelInput(watched))
            m_logoffTimer->start(m_logoffMs);
        countActivity(event);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ConfigPanel::countActivity(const QEvent *event)
{
    // One count per operator action: the copies Qt hands on to parents
    // and into the embedded windows are not spontaneous.
    if (event->spontaneous())
        m_activity->count();
}
