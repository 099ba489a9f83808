/*
 * Builds the supervisor's main window, carries the stored panel settings to the board, and brings
 * the window to the front for a message or the settings panel. The constructor keeps a fixed
 * order: the device type comes early because later steps look it up, then the stored settings, the
 * idle handling, the runtime's message channel and the child pages. The rotation is read again
 * when the window is brought up, so a changed one takes effect then. The waits and levels kept
 * here are also changed by the message handlers of the same class.
 */
#include "MainWidget.h"

#include "ConfigPanel.h"
#include "DlgClickChecker.h"
#include "DownloadPasswordPage.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "IotSysValue.h"
#include "NTPClient.h"
#include "InputContext.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "PanelScreen.h"
#include "PowerDetThread.h"
#include "RuntimeSettings.h"
#include "ScreenFit.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include "BacklightAndSaver.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    const PanelScreen *screen = PanelAutostartMetaDate::panelScreen();
    const QSize desktop = screen ? screen->physicalSize()
                                 : QSize(PanelScreen::kDesktopWidth, PanelScreen::kDesktopHeight);
    const int deviceType = readDeviceType(desktop);
    HMIMetaInfo::setMainWidget(this);
    // Dialogs, pickers and lists stay on the panel's screen.
    ScreenFit::install(this);
    // readPanelSettings below asks HMIMetaInfo for the type to decide on network ports and volume,
    // so it has to be set by now.
    HMIMetaInfo::setDeviceType(deviceType);
    QString project = RuntimeSettings::boardFolder("/path/project");
    fixPathSeparator(project, false);
    HMIMetaInfo::setProjectPath(project);

    PanelAutostartMetaDate::setDeviceStamp(LongVersionInfo::stampFor(deviceType));
    PanelAutostartMetaDate::setVersions(&kPanelBuildVersion, &kPanelBuildVersion, &kPanelBuildVersion);
    UtilsHelper::Init();
    writeVersionFile();
    readPanelSettings();
    applyApplicationFont(deviceType);
    // Made after readPanelSettings, which fills the two waits passed on here, and before the
    // channel is connected, as the message handlers use m_saver without a null check.
    m_saver = new BacklightAndSaver(this);
    m_saver->setSaverTimes(m_saverWait, m_backlightWait);

    connect(TcpServer::instance(), &TcpServer::received, this, &MainWidget::slot_receivedPanelRuntimeMessage);
    if (HMIMetaInfo::isA40iDeviceType(deviceType)) {
        m_powerDet = new PowerDetThread(this);
        // Queued, so slot_poweroff runs from this widget's event loop and the message is sent on
        // its thread, even if the signal is emitted on another.
        connect(m_powerDet, &PowerDetThread::sig_poweroff, this, &MainWidget::slot_poweroff, Qt::QueuedConnection);
        m_powerDet->startDetecting();
    }
    m_rotation = screen ? screen->rotation() : 0;
    const QSize size = panelSize(deviceType);
    HMIMetaInfo::setScreenSize(size);
    // Odd rotations are quarter turns: panelSize gives landscape, so 1024 x 600 with rotation 1
    // becomes 600 x 1024.
    setGeometry(QRect(QPoint(0, 0), m_rotation % 2 ? size.transposed() : size));
    if (HMIMetaInfo::hasIotModule(deviceType))
        m_iotValues = std::make_unique<IotSysValue>();
    m_configPanel = new ConfigPanel(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_configPanel, 1);
    // The disks and code readers already there at start-up.
    m_configPanel->initMountWatch();
    m_passwordPage = new DownloadPasswordPage(this);
    if (PanelScreen *panel = PanelAutostartMetaDate::panelScreen())
        panel->embed(m_passwordPage);
    m_passwordPage->hide();
    if (InputContext *keyboard = InputContext::instance()) {
        keyboard->setMainWidget(this);
        if (deviceType == 4 || deviceType == 16)
            keyboard->setSmallStyle();
    }
    if (HMIMetaInfo::hasEthernet(deviceType))
        m_ntpClient = new NTPClient(this);
}

MainWidget::~MainWidget()
{
    if (m_powerDet)
        m_powerDet->stopDetecting();
    // Qt deletes the keyboard only after the application: its panels go now.
    if (InputContext *keyboard = InputContext::instance())
        keyboard->quit();
    // Cleared only while it still points here, so another main widget registered later keeps its
    // place.
    if (HMIMetaInfo::mainWidget() == this)
        HMIMetaInfo::setMainWidget(nullptr);
}

// Sizes are compared exactly, with no tolerance and no swapping of sides: 600 x 1024 does not
// match 1024 x 600 and ends at 2, as 800 x 480 does.
int MainWidget::deviceTypeForScreen(const QSize &size)
{
    if (size == QSize(480, 272))
        return 16;
    if (size == QSize(1024, 600))
        return 3;
    if (size == QSize(1024, 768))
        return 10;
    return 2;
}

// Applies the stored values as it reads them, except the saver waits: m_saver does not exist yet
// when the constructor calls this, so they are kept in members and handed over afterwards.
void MainWidget::readPanelSettings()
{
    m_saverWait = RuntimeSettings::getValue("ScreenSaver/SCRWaitTime").toInt();
    m_backlightWait = RuntimeSettings::getValue("ScreenSaver/BLWaitTime").toInt();
    m_backlight = RuntimeSettings::getValue("BlackLight").toInt();
    m_volume = RuntimeSettings::getValue("Volume").toInt();
    prepareBoard();
    applyNetworkSettings();
    applyTimeZone();
    HMIMetaInfo::setBeepClickEnabled(RuntimeSettings::getValue("BeepWhenClicked").toBool());
    const QString language = RuntimeSettings::getValue("StartLanguage").toString();
    HMIMetaInfo::setCurrentI18n(language);
    UtilsHelper::SetBacklight(m_backlight);
    if (HMIMetaInfo::isA40iDeviceType(HMIMetaInfo::deviceType())) {
        UtilsHelper::SetVolume(m_volume);
        QFile powerLog(UtilsHelper::boardPath(QStringLiteral("/bootlogo/power_det_log.txt")));
        // The limit is 100 * 1024 bytes. A missing file has size 0 and so passes without a
        // removal.
        if (powerLog.size() > 102400) {
            PanelAutostartMetaDate::log(1, "power_det_log.txt is bigger than 100kb,rm it!");
            powerLog.remove();
        }
    }
    // Loads the translation before the constructor makes the pages, so texts they translate while
    // being built already come in this language.
    slot_languageChanged(language);
}

void MainWidget::writeVersionFile()
{
    QFile file(UtilsHelper::boardPath(QStringLiteral("/logs/version.txt")));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(UtilsHelper::newVersionToString(PanelAutostartMetaDate::autostartVersion(), true).toUtf8());
}

void MainWidget::resetScreenSaver()
{
    m_saverWait = RuntimeSettings::getValue("ScreenSaver/SCRWaitTime").toInt();
    m_backlightWait = RuntimeSettings::getValue("ScreenSaver/BLWaitTime").toInt();
    m_saver->deleteSaverView();
    m_saver->setSaverTimes(m_saverWait, m_backlightWait);
    m_saver->wakeUp();
}

// Does nothing when the rotation is unchanged, so repeated calls neither resize nor calibrate. The
// difference can be negative: from 3 to 0 it is -3, and -3 % 2 is -1, which is why the parity test
// below compares with 0 and not with 1.
void MainWidget::applyRotation(bool calibrate)
{
    const int rotation = HMILoader::readRotation();
    if (rotation == m_rotation)
        return;
    // A quarter turn more or less: the widget stands the other way. On the
    // panel's screen it takes the screen's turned size (the screen may have
    // been turned at start-up already).
    const bool otherWay = (rotation - m_rotation) % 2 != 0;
    m_rotation = rotation;
    PanelScreen *screen = PanelAutostartMetaDate::panelScreen();
    // The screen is turned before logicalSize is asked for its size. Without a panel screen the
    // widget swaps its own sides, 1024 x 600 to 600 x 1024.
    if (screen)
        screen->setRotation(rotation);
    if (otherWay)
        resize(screen ? screen->logicalSize() : QSize(height(), width()));
    m_configPanel->updateLayout();
    // The touch's axes turned with the picture; this model's touch has no
    // rotation of its own and is calibrated anew.
    if (calibrate && HMIMetaInfo::deviceType() == 13)
        UtilsHelper::calibrate(RuntimeSettings::getValue("CursorVisible").toBool());
}

QString MainWidget::runtimeTroubleText()
{
    return tr("PanelRuntime trouble!\nPlease retry download project");
}

QString MainWidget::message() const
{
    return m_message ? m_message->text() : QString();
}

void MainWidget::slot_showMessage(const QString &text)
{
    if (!m_message) {
        m_message = new QLabel(this);
        m_message->setObjectName(QStringLiteral("supervisorMessage"));
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setWordWrap(true);
        QFont font = m_message->font();
        font.setPixelSize(28);
        font.setBold(true);
        m_message->setFont(font);
        m_message->setStyleSheet(QStringLiteral("QLabel { color: #c00000; background: white; }"));
        // Above the settings panel, which stays usable: a project can still
        // be imported or the panel set up.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_message);
    }
    PanelAutostartMetaDate::log(1, "main widget shows: %s", qPrintable(text));
    m_message->setText(text);
    m_message->show();
    applyRotation(false);
    show();
    raise();
    activateWindow();
}

void MainWidget::stopLoginCountdown()
{
    m_configPanel->stopLoginCountdown();
}

void MainWidget::openControlPanel()
{
    // A visible DlgClickChecker is modal and would hold input back from the settings panel, so it
    // is rejected before the window comes up.
    for (DlgClickChecker *checker : findChildren<DlgClickChecker *>()) {
        if (checker->isVisible())
            checker->reject();
    }
    applyRotation(false);
    m_configPanel->slot_changePage(1);
    show();
    raise();
    activateWindow();
}
