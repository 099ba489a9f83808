/*
 * Edits four groups of clock settings on one page and writes one of them out when Apply is
 * pressed. The tab buttons only show and hide controls; slot_applyBtnClicked then asks which
 * control is visible and saves that group alone. Each showing loads the controls from the stored
 * values, so edits that were not applied are gone the next time. The page asks to be left through
 * goback, either at once or, after a zone change that calls for a restart question, from
 * boxAnswered. The message box does not block: it is opened, and its result arrives by signal.
 */
#include "DateTimePage.h"

#include "Calendar.h"
#include "CalendarItem.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "MessageDlg.h"
#include "NTPClient.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeSettings.h"
#include "SupervisorEvents.h"
#include "TransferLook.h"
#include "UtilsHelper.h"

#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace {

// The name is a translation key, put through tr() when the list is filled, while the offset is
// appended untranslated. That keeps the offset readable for zoneOfEntry and selectStoredZone
// whatever language the page shows.
struct ZoneEntry
{
    const char *name;
    const char *offset;
};

// Each offset once, so that an offset names one entry.
const ZoneEntry kZones[DateTimePage::kZoneCount] = {
    { QT_TRANSLATE_NOOP("DateTimePage", "Dateline Standard Time"), "( UTC-12:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "UTC-11"), "( UTC-11:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Hawaiian Standard Time"), "( UTC-10:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Marquesas Standard Time"), "( UTC-09:30 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Alaskan Standard Time"), "( UTC-09:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Pacific Standard Time"), "( UTC-08:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Mountain Standard Time"), "( UTC-07:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Central Standard Time"), "( UTC-06:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Eastern Standard Time"), "( UTC-05:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Atlantic Standard Time"), "( UTC-04:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Newfoundland Standard Time"), "( UTC-03:30 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Greenland Standard Time"), "( UTC-03:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Mid-Atlantic Standard Time"), "( UTC-02:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Cape Verde Standard Time"), "( UTC-01:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "UTC Standard Time"), "( UTC )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Romance Standard Time"), "( UTC+01:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Israel Standard Time"), "( UTC+02:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Arabic Standard Time"), "( UTC+03:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Iran Standard Time"), "( UTC+03:30 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Caucasus Standard Time"), "( UTC+04:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Afghanistan Standard Time"), "( UTC+04:30 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Pakistan Standard Time"), "( UTC+05:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "India Standard Time"), "( UTC+05:30 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Nepal Standard Time"), "( UTC+05:45 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Bangladesh Standard Time"), "( UTC+06:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Myanmar Standard Time"), "( UTC+06:30 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Tomsk Standard Time"), "( UTC+07:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "China Standard Time"), "( UTC+08:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Aus Central W. Standard Time"), "( UTC+08:45 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Tokyo Standard Time"), "( UTC+09:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "AUS Central Standard Time"), "( UTC+09:30 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "AUS Eastern Standard Time"), "( UTC+10:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Lord Howe Standard Time"), "( UTC+10:30 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Magadan Standard Time"), "( UTC+11:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Fiji Standard Time"), "( UTC+12:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Chatham Islands Standard Time"), "( UTC+12:45 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Samoa Standard Time"), "( UTC+13:00 )" },
    { QT_TRANSLATE_NOOP("DateTimePage", "Line Islands Standard Time"), "( UTC+14:00 )" },
};

// True for a rotation value other than 0 and 2; sizePageArea then exchanges width and height.
bool isQuarterTurn()
{
    const int rotation = HMIMetaInfo::rotateX();
    return rotation != 0 && rotation != 2;
}

// The IoT module's own time synchronisation where UtilsHelper::setNTP keeps
// it: the project's iot.ini when there is one, else the board's; on when the
// file or the key is missing.
bool storedIotNtp()
{
    // An empty project path would turn the name into /iot.ini at the root of the file system, so
    // emptiness is tested before the file is looked for.
    const QString project = HMIMetaInfo::projectPath();
    QString path = project + QStringLiteral("/iot.ini");
    if (project.isEmpty() || !QFile::exists(path))
        path = UtilsHelper::boardPath(QStringLiteral("/etc/iot.ini"));
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("NTP"), true).toBool();
}

// Brings stored and listed zones to one spelling, so that "UTC + 08:00" and "UTC+08:00" compare
// equal.
QString zoneWithoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// The zone between the last parentheses of a list entry, blanks removed;
// empty when the text names no UTC offset.
QString zoneOfEntry(const QString &text)
{
    if (!text.contains(QLatin1Char('(')) || !text.contains(QLatin1Char(')')))
        return QString();
    // Starts at the last opening parenthesis, so a name with parentheses of its own does not get
    // in the way. "China Standard Time( UTC+08:00 )" is cut to " UTC+08:00 " and then to
    // "UTC+08:00".
    const QString zone = zoneWithoutSpaces(text.mid(text.lastIndexOf(QLatin1Char('(')) + 1).section(QLatin1Char(')'), 0, 0));
    return zone.contains(QLatin1String("UTC")) ? zone : QString();
}

// A missing loader counts as not running, and Apply then offers no restart.
bool loaderRunsRuntime()
{
    const HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
    return loader && loader->isRunning();
}

// The loader is started directly only when there is no update server; with neither of them,
// nothing happens.
void restartRuntimeNow()
{
    // The update server stops and starts it in turn with its other restarts.
    if (PRO_HMIServer *server = PanelAutostartMetaDate::proHmiServer()) {
        SupervisorEvents::post(server, SupervisorEvents::plainRestart());
        return;
    }
    if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
        loader->start(false, false);
}

} // namespace

// Builds the controls of all tabs once and hides those outside the time tab; the stored values are
// not read here but in showEvent. The initialiser list relies on the order of the members in the
// class: m_pageArea has to come before the controls that take it as their parent.
DateTimePage::DateTimePage(QWidget *parent)
    : QWidget(parent)
    , m_calendar(nullptr)
    , m_applyButton(new QPushButton(this))
    , m_iotDescription(new QLabel(this))
    , m_pageArea(new QWidget(this))
    , m_tabs { new QPushButton(this), new QPushButton(this), new QPushButton(this), new QPushButton(this) }
    , m_tabGroup(new QButtonGroup(this))
    , m_iotNtpBox(new QCheckBox(this))
    , m_zoneBox(new QComboBox(m_pageArea))
    , m_ntpEnableBox(new QCheckBox(m_pageArea))
    , m_ntpAtStartBox(new QCheckBox(m_pageArea))
    , m_serverLabel(new QLabel(m_pageArea))
    , m_serverEdit(new QLineEdit(m_pageArea))
    , m_cycleLabel(new QLabel(m_pageArea))
    , m_cycleBox(new QSpinBox(m_pageArea))
    , m_messageBox(std::make_unique<MessageDlg>())
    , m_runtimeRunning(loaderRunsRuntime)
    , m_restartRuntime(restartRuntimeNow)
{
    const int type = HMIMetaInfo::deviceType();
    const float s = HMIMetaInfo::wScaleFactor();
    const float t = HMIMetaInfo::hScaleFactor();
    m_calendar = new Supervisor::Calendar(m_pageArea);
    // The wheels stand still; what they show held when they were last set
    // (shown, or turned by the operator), and the clock runs on from then.
    for (int wheel = 0; wheel < Supervisor::Calendar::WheelCount; ++wheel)
        connect(m_calendar->wheel(Supervisor::Calendar::Wheel(wheel)), &Supervisor::CalendarItem::sig_value, this,
                [this] { m_wheelsSet.start(); });

    auto *outer = new QHBoxLayout(this);
    outer->setSpacing(int(24 * s));
    // Below the frame's title row every line counts on a 480-line screen.
    const QMargins margins = outer->contentsMargins();
    outer->setContentsMargins(margins.left(), 0, margins.right(), 0);
    auto *column = new QVBoxLayout;
    outer->addLayout(column);
    auto *tabRow = new QHBoxLayout;
    for (int id = TimeTab; id <= NtpSettingsTab; ++id) {
        QPushButton *tab = m_tabs[id];
        tab->setMinimumSize(int(150 * s), int(40 * t));
        tab->setCheckable(true);
        tab->setObjectName(QStringLiteral("link"));
        tab->setFocusPolicy(Qt::ClickFocus);
        tabRow->addWidget(tab);
    }
    tabRow->addStretch(1);
    m_tabs[TimeTab]->setChecked(true);
    m_tabGroup->setExclusive(true);
    // Types 109 and 115 go without this tab even when the IoT test accepts them.
    const bool iotNtp = HMIMetaInfo::isA40i_iot_DeviceType(type) && type != 109 && type != 115;
    for (int id = TimeTab; id <= NtpSettingsTab; ++id) {
        // The ids in the group equal the Tab values, so slot_changePWBtnClicked can compare the id
        // it receives with them directly. A tab left out of the group sends no id.
        if (id != IotNtpTab || iotNtp)
            m_tabGroup->addButton(m_tabs[id], id);
    }
    m_tabs[IotNtpTab]->setVisible(iotNtp);
    m_tabs[NtpSettingsTab]->setVisible(HMIMetaInfo::hasEthernet(type));
    connect(m_tabGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this,
            &DateTimePage::slot_changePWBtnClicked);
    column->addLayout(tabRow);
    // The box and its description sit in the column itself, outside m_pageArea, so hiding the
    // controls of the area does not touch them.
    column->addWidget(m_iotNtpBox);
    QFont small = m_iotDescription->font();
    small.setPointSize(10);
    m_iotDescription->setFont(small);
    m_iotDescription->setWordWrap(true);
    column->addWidget(m_iotDescription);
    column->addWidget(m_pageArea, 1);
    column->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    m_applyButton->setMinimumSize(int(120 * s), int(40 * t));
    m_iotNtpBox->hide();
    m_iotDescription->hide();

    auto *area = new QVBoxLayout(m_pageArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(m_calendar, 0, Qt::AlignCenter);
    m_zoneBox->setMinimumSize(int(330 * s), int(40 * t));
    m_zoneBox->setMaxVisibleItems(9);
    area->addWidget(m_zoneBox, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_zoneBox->hide();
    area->addWidget(m_ntpEnableBox);
    area->addWidget(m_ntpAtStartBox);
    auto *grid = new QGridLayout;
    m_serverLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cycleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_serverLabel, 0, 0);
    grid->addWidget(m_serverEdit, 0, 1);
    grid->addWidget(m_cycleLabel, 1, 0);
    grid->addWidget(m_cycleBox, 1, 1);
    area->addLayout(grid);
    area->addStretch(1);
    // Five seconds to one day. QSpinBox clamps what showEvent puts in, so a stored cycle of 0
    // shows as 5.
    m_cycleBox->setRange(5, 86400);
    m_cycleBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_cycleBox->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_serverEdit->setValidator(new QRegularExpressionValidator(NTPClient::serverPattern(), m_serverEdit));
    m_serverEdit->installEventFilter(this);
    for (QWidget *ntp : { static_cast<QWidget *>(m_ntpEnableBox), static_cast<QWidget *>(m_ntpAtStartBox),
                          static_cast<QWidget *>(m_serverLabel), static_cast<QWidget *>(m_serverEdit),
                          static_cast<QWidget *>(m_cycleLabel), static_cast<QWidget *>(m_cycleBox) })
        ntp->hide();
    slot_NTPEnableChanged(false);
    // The clicked signal comes from the operator's tap and not from setChecked, so showEvent has
    // to call the slot itself after loading the box.
    connect(m_ntpEnableBox, &QCheckBox::clicked, this, &DateTimePage::slot_NTPEnableChanged);
    connect(m_applyButton, &QPushButton::clicked, this, &DateTimePage::slot_applyBtnClicked);

    sizePageArea(type == 16 || type == 4 ? 210 : Supervisor::Calendar::kLandscapeHeight);
    const int indicator = int(24 * s);
    setStyleSheet(QStringLiteral("QCheckBox::indicator{ width: %1px;height: %2px;}").arg(indicator).arg(indicator));
    for (QWidget *box : { static_cast<QWidget *>(m_iotNtpBox), static_cast<QWidget *>(m_ntpEnableBox),
                          static_cast<QWidget *>(m_ntpAtStartBox) })
        box->setFocusPolicy(Qt::ClickFocus);
    m_messageBox->hide();
    TransferLook::placeOnPanel(m_messageBox.get());
    // On the panel's screen the box is an item of the scene, where a dialog's
    // own modality does not reach: the scene holds every other item while it shows.
    if (QGraphicsProxyWidget *proxy = m_messageBox->graphicsProxyWidget()) {
        proxy->setFlag(QGraphicsItem::ItemIsPanel);
        proxy->setPanelModality(QGraphicsItem::SceneModal);
    }
    // Notices end in boxAnswered as well as the restart question; m_restartAsked tells them apart.
    connect(m_messageBox.get(), &QDialog::finished, this, &DateTimePage::boxAnswered);
    // Comes last because it writes into the widgets made above and fills the zone list.
    retranslateUi();
}

// Defined here, where MessageDlg is a complete type: the header only declares it, and unique_ptr
// needs the full class to delete the box.
DateTimePage::~DateTimePage() = default;

// Both functions are later called without a test for emptiness, so each must hold something
// callable. They replace the defaults from the constructor.
void DateTimePage::setRuntimeControl(std::function<bool()> running, std::function<void()> restart)
{
    m_runtimeRunning = std::move(running);
    m_restartRuntime = std::move(restart);
}

// The text goes in before the box opens, and fitBox comes after, since it does nothing for a box
// that is not visible.
void DateTimePage::showBox(const QString &text, int mode)
{
    m_messageBox->setMessage(text, mode);
    // Not waited for: the answer comes back through finished().
    m_messageBox->open();
    fitBox();
    m_messageBox->raise();
    // Once more when the panel's screen has handed the box its font: a box
    // sized with another font cut its last line off.
    QTimer::singleShot(0, this, &DateTimePage::fitBox);
}

// The delayed call from showBox can arrive when the box has already been answered, hence the test.
// Sizing comes before centring, so that the position is worked out from the final size.
void DateTimePage::fitBox()
{
    if (!m_messageBox->isVisible())
        return;
    m_messageBox->adjustSize();
    TransferLook::centre(m_messageBox.get());
}

// Null for a number outside the tabs. A tab that is hidden on this device is still returned.
QPushButton *DateTimePage::tabButton(int tab) const
{
    return tab >= TimeTab && tab <= NtpSettingsTab ? m_tabs[tab] : nullptr;
}

// The height counts only while the page is not on a quarter turn. There the sides are exchanged
// together with their scale factors: the width of 395 takes the height factor and the height of
// 685 the width factor.
void DateTimePage::sizePageArea(int height)
{
    const float s = HMIMetaInfo::wScaleFactor();
    const float t = HMIMetaInfo::hScaleFactor();
    // On a quarter turn the area takes the portrait picker's size.
    if (isQuarterTurn())
        m_pageArea->setMinimumSize(int(395 * t), int(685 * s));
    else
        m_pageArea->setMinimumSize(int(685 * s), int(height * t));
}

void DateTimePage::retranslateUi()
{
    setWindowTitle(tr("DateTime/TimeZone"));
    m_tabs[TimeTab]->setText(tr("Time/Date"));
    m_tabs[ZoneTab]->setText(tr("TimeZone"));
    m_tabs[IotNtpTab]->setText(tr("NTP"));
    m_tabs[NtpSettingsTab]->setText(tr("NTP settings"));
    m_iotNtpBox->setText(tr("NTP"));
    m_iotDescription->setText(tr("Function Description:synchronize time of Velantra NTP\nTrigger conditions:online,"
                                 "update project/firmware,switch change(off->on),time at 00:00"));
    m_ntpEnableBox->setText(tr("Enable NTP time synchronisation"));
    m_ntpAtStartBox->setText(tr("Run time synchronization when HMI start"));
    m_serverLabel->setText(tr("Time server:"));
    m_cycleLabel->setText(tr("Synchronization cycle:"));
    m_cycleBox->setSuffix(tr(" s"));
    m_applyButton->setText(tr("Apply"));
    slot_updateComboBox();
}

// Each change of language runs this again, so the list is emptied first; otherwise it would hold
// each zone twice.
void DateTimePage::slot_updateComboBox()
{
    m_zoneBox->clear();
    for (const ZoneEntry &zone : kZones)
        m_zoneBox->addItem(tr(zone.name) + QLatin1String(zone.offset));
}

// Apply finds the current tab from these visibility flags and not from the button group. A control
// moved to another tab has to be changed here and in slot_applyBtnClicked together.
void DateTimePage::slot_changePWBtnClicked(int id)
{
    m_calendar->setVisible(id == TimeTab);
    m_zoneBox->setVisible(id == ZoneTab);
    m_iotNtpBox->setVisible(id == IotNtpTab);
    m_iotDescription->setVisible(id == IotNtpTab);
    for (QWidget *ntp : { static_cast<QWidget *>(m_ntpEnableBox), static_cast<QWidget *>(m_ntpAtStartBox),
                          static_cast<QWidget *>(m_serverLabel), static_cast<QWidget *>(m_serverEdit),
                          static_cast<QWidget *>(m_cycleLabel), static_cast<QWidget *>(m_cycleBox) })
        ntp->setVisible(id == NtpSettingsTab);
}

// Leaves m_ntpEnableBox itself alone, or the operator could not switch the synchronisation on
// again.
void DateTimePage::slot_NTPEnableChanged(bool enabled)
{
    for (QWidget *dependent : { static_cast<QWidget *>(m_ntpAtStartBox), static_cast<QWidget *>(m_serverLabel),
                                static_cast<QWidget *>(m_serverEdit), static_cast<QWidget *>(m_cycleLabel),
                                static_cast<QWidget *>(m_cycleBox) })
        dependent->setEnabled(enabled);
}

void DateTimePage::slot_NTPServerAdressCheck()
{
    checkServer();
}

// An empty field passes, so the server can be cleared. After a refusal the field holds the stored
// text, and a second call may well succeed; m_refusalPending therefore carries the refusal on
// until the notice is shown.
bool DateTimePage::checkServer()
{
    const QString text = m_serverEdit->text();
    if (text.isEmpty() || NTPClient::serverPattern().match(text).hasMatch()) {
        m_refusalPending = false;   // a server typed since the refusal
        return true;
    }
    const QString stored = NTPClient::acceptedServer(RuntimeSettings::getValue("NTP/ServerAdress").toString());
    m_serverEdit->setText(stored);
    // Told once the focus change that found it is over.
    m_refusalPending = true;
    // Queued with the page as context, so the call is dropped if the page is destroyed first. The
    // typed text is captured by value, since the field has already been overwritten.
    QMetaObject::invokeMethod(this, [this, text, stored] {
        m_refusalPending = false;
        // The two-argument arg() fills both places in one pass, so a typed "%2" is not mistaken
        // for the place of the stored server. Cutting the text to 64 characters keeps a long entry
        // from swelling the box.
        showBox(tr("\"%1\" is not a time server.\nGive its IPv4 address (as 192.168.1.100)\n"
                   "or its host name with the domain (as pool.ntp.org).\nThe server stays %2.")
                    .arg(text.left(64), stored),
                MessageDlg::Notice);
    }, Qt::QueuedConnection);
    return false;
}

// QLineEdit holds back returnPressed and editingFinished while its validator does not accept the
// text, so the key press and the loss of focus are watched here instead. Nothing is swallowed: the
// field still receives the event after the check.
bool DateTimePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_serverEdit) {
        const bool enter = event->type() == QEvent::KeyPress
                           && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter
                               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return);
        if (enter || event->type() == QEvent::FocusOut)
            slot_NTPServerAdressCheck();
    }
    return QWidget::eventFilter(watched, event);
}

// The blanks and both parentheses are part of the search text. A stored "UTC" becomes "( UTC )"
// and finds that entry alone, where a bare "UTC" would also be found in "( UTC+01:00 )".
void DateTimePage::selectStoredZone()
{
    // The stored text may carry spaces ("UTC + 08:00"); the last entry that
    // holds it wins, and a zone outside the list leaves the choice as it is.
    const QString wanted = QStringLiteral("( ") + zoneWithoutSpaces(RuntimeSettings::getValue("TimeZone").toString())
                           + QStringLiteral(" )");
    for (int i = 0; i < m_zoneBox->count(); ++i) {
        if (m_zoneBox->itemText(i).contains(wanted))
            m_zoneBox->setCurrentIndex(i);
    }
}

void DateTimePage::showEvent(QShowEvent *event)
{
    m_calendar->setCalendarDateTime(UtilsHelper::getCurrentDateTime());
    selectStoredZone();
    m_iotNtpBox->setChecked(storedIotNtp());
    const bool enabled = RuntimeSettings::getValue("NTP/Enable").toBool();
    m_ntpEnableBox->setChecked(enabled);
    slot_NTPEnableChanged(enabled);
    m_ntpAtStartBox->setChecked(RuntimeSettings::getValue("NTP/RunTimeEnable").toBool());
    const QString server = RuntimeSettings::getValue("NTP/ServerAdress").toString();
    // Shows what acceptedServer makes of the stored text, the same form that checkServer falls
    // back to after a refusal.
    m_serverEdit->setText(NTPClient::acceptedServer(server));
    m_cycleBox->setValue(RuntimeSettings::getValue("NTP/Cycle").toInt());
    QWidget::showEvent(event);
}

// Texts set from code do not follow a new translator by themselves, so they are set again when Qt
// announces the change.
void DateTimePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void DateTimePage::slot_sizeRejust()
{
    sizePageArea(Supervisor::Calendar::kLandscapeHeight);
    m_calendar->adjustLayout();
}

// The result is dropped: a zone set this way raises no restart question and does not leave the
// page.
void DateTimePage::slot_commitData(const QString &text)
{
    applyZone(text);
}

bool DateTimePage::applyZone(const QString &entryText)
{
    const QString zone = zoneOfEntry(entryText);
    if (zone.isEmpty())
        return false;
    // Compared before the file is written, since afterwards the old zone would be lost and a
    // change could no longer be told. With blanks removed, a stored "UTC + 08:00" counts as the
    // same zone as "UTC+08:00". The zone is written and set even when it has not changed.
    const bool changed = zoneWithoutSpaces(RuntimeSettings::getValue("TimeZone").toString()) != zone;
    {
        // The block ends the life of the QSettings object, so its work on the file is over before
        // UtilsHelper::sync runs.
        QSettings ini(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        ini.setValue(QStringLiteral("TimeZone"), zone);
        ini.sync();
    }
    UtilsHelper::sync();
    UtilsHelper::SetHMITimeZone(zone);
    return changed;
}

void DateTimePage::applyClock()
{
    // The wheels stood still since they were last set: the time that passed
    // since then is added, so that Apply never sets the clock back.
    const qint64 passed = m_wheelsSet.isValid() ? m_wheelsSet.elapsed() : 0;
    // With the wheels last set at 10:15:00 and Apply pressed 40 seconds later, 10:15:40 is set.
    // The addition carries over midnight into the date as well. A timer that was not started adds
    // nothing.
    QDateTime chosen = m_calendar->calendarDateTime().addMSecs(passed);
    UtilsHelper::SetDateTime(chosen);
}

// Returns with the question still open; the flag marks the next answer as belonging to it. The new
// zone is already stored by then, so the answer decides about the restart alone.
void DateTimePage::offerRuntimeRestart()
{
    showBox(tr("PanelRuntime takes the new time zone\nwhen it starts again; until then its clock,\n"
               "alarms and logs keep the old one.\nRestart PanelRuntime now?"),
            MessageDlg::Question);
    m_restartAsked = true;
}

// Emits the goback that Apply left out when it asked, whichever way the answer went. The flag is
// cleared before the restart and the signal, so that a later notice is not taken for another
// answer to the question.
void DateTimePage::boxAnswered(int result)
{
    if (!m_restartAsked)
        return;
    m_restartAsked = false;
    if (result == QDialog::Accepted) {
        PanelAutostartMetaDate::log(1, "PanelRuntime restarted for the new time zone");
        m_restartRuntime();
    }
    emit goback();
}

// The isVisibleTo(this) tests look at the hidden flags below the page, so the choice of branch
// does not depend on the page itself being on screen.
void DateTimePage::slot_applyBtnClicked()
{
    // Which tab is shown decides what Apply changes.
    if (m_calendar->isVisibleTo(this)) {
        applyClock();
    } else if (m_zoneBox->isVisibleTo(this)) {
        // The order of the two tests counts: applyZone has to run even when the runtime is
        // stopped. Turned round, && would skip it in that case and the zone would not be saved.
        if (applyZone(m_zoneBox->currentText()) && m_runtimeRunning()) {
            offerRuntimeRestart();
            // Leaves without goback, as the page stays until boxAnswered has the operator's
            // decision.
            return;
        }
    } else if (m_iotNtpBox->isVisibleTo(this)) {
        UtilsHelper::setNTP(m_iotNtpBox->isChecked());
    } else if (m_ntpEnableBox->isVisibleTo(this)) {
        // The flag is tested first because checkServer clears it as soon as the field holds an
        // acceptable text. When the tap on Apply took the focus from a refused server, the field
        // already shows the stored one, and without the flag that would be saved as if the
        // operator had typed it.
        if (m_refusalPending || !checkServer())
            return;
        // The time-server client reads these within a second.
        RuntimeSettings::setValue("NTP/Enable", m_ntpEnableBox->isChecked());
        RuntimeSettings::setValue("NTP/RunTimeEnable", m_ntpAtStartBox->isChecked());
        // The check above has let this text through, so it is either empty or matches the server
        // pattern.
        RuntimeSettings::setValue("NTP/ServerAdress", m_serverEdit->text());
        RuntimeSettings::setValue("NTP/Cycle", m_cycleBox->value());
    }
    emit goback();
}
