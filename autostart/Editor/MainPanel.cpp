/*
 * Builds the settings menu from a fixed table, deciding by device type which entries get a button.
 * The table and m_buttons run in parallel: index i in one belongs to index i in the other, with
 * null where an entry has no button, and button() and retranslate() rely on that. The constructor
 * fills the list, sets the labels and only then lays out the grid, because row heights come from
 * the labelled buttons. Clicks leave through the button group as pageRequested, carrying the page
 * id. Labels are fitted to their columns again after a resize or a font or language change.
 */
#include "MainPanel.h"

#include "DeviceIdentify.h"
#include "HMIMetaInfo.h"
#include "SettingsPages.h"
#include "SupervisorPictures.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

using namespace SettingsPages;

namespace {

bool wifiPresent()
{
    return QDir(UtilsHelper::boardPath(QStringLiteral("/sys/class/net/wlan0"))).exists();
}

// The identity page is offered only until the panel has an identity.
bool identityMissing()
{
    DeviceIdentify record;
    return !UtilsHelper::getDeviceIdentify(record, false);
}

// Panels with a built-in controller import and export through their own page.
int pageIdOf(int pageId, int deviceType)
{
    // The result becomes the button's id in the group, so on a has_G5M model a click requests
    // PlcDownload, and removeEntry() finds the button under that id, not under Download.
    return pageId == Download && HMIMetaInfo::has_G5M(deviceType) ? PlcDownload : pageId;
}

} // namespace

const QVector<MainPanel::Entry> &MainPanel::entries()
{
    // The text does three jobs: source string for tr(), object name and search key of button().
    // Changing one here means changing the callers that look it up, such as "Download" and
    // "WifiSetting" below.
    static const QVector<Entry> table {
        { QT_TR_NOOP("Time/TimeZone"), ":/images/datetime.png", DateTime },
        { QT_TR_NOOP("Security"), ":/images/security.png", Security },
        { QT_TR_NOOP("Black Light"), ":/images/backlight.png", BlackLight },
        { QT_TR_NOOP("Buzzer"), ":/images/sound.png", Buzzer },
        { QT_TR_NOOP("Download"), ":/images/download.png", Download },
        { QT_TR_NOOP("Restore"), ":/images/restore.png", Restore },
        { QT_TR_NOOP("Start Screen"), ":/images/eoh.png", StartScreen },
        { QT_TR_NOOP("Language"), ":/images/language.png", Language },
        { QT_TR_NOOP("Calibrate"), ":/images/touch.png", Calibrate },
        { QT_TR_NOOP("Screensaver"), ":/images/screensaver.png", ScreenSaver },
        { QT_TR_NOOP("NetWork"), ":/images/network.png", Network },
        { QT_TR_NOOP("Reboot"), ":/images/reboot.png", Reboot },
        { QT_TR_NOOP("FlashTools"), ":/images/FlashTools.png", FlashTools },
        { QT_TR_NOOP("PLCSeting"), "", PlcSettings },
        { QT_TR_NOOP("WifiSetting"), ":/images/wifi.png", Wifi },
        { QT_TR_NOOP("FaultSummary"), ":/images/security.png", SettingsPages::FaultSummary },
        { QT_TR_NOOP("AboutOpenSource"), ":/images/about_Protocol.png", AboutOpenSource },
    };
    return table;
}

bool MainPanel::isOffered(const Entry &entry, int deviceType)
{
    // Asked only while the constructor runs, so a wireless adapter or an identity that turns up
    // later does not change the menu by itself. Type 101, for example, gets the fault summary but
    // no network entry.
    switch (entry.pageId) {
    case Buzzer:
        return deviceType != 9;
    case Network:
        return HMIMetaInfo::hasEthernet(deviceType) && deviceType != 101 && deviceType != 102;
    case FlashTools:
        return identityMissing();
    case PlcSettings:
        // The place and the id stay reserved; no model offers the page.
        return false;
    case Wifi:
        return HMIMetaInfo::supportWifi(deviceType) && wifiPresent();
    case SettingsPages::FaultSummary:
        return deviceType == 5 || (deviceType >= 100 && deviceType <= 107) || HMIMetaInfo::isA40i_iot_DeviceType(deviceType);
    default:
        return true;
    }
}

MainPanel::MainPanel(QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    initSupervisorPictures();
    const int type = HMIMetaInfo::deviceType();
    const bool small = type == 4 || type == 16;
    const float scale = HMIMetaInfo::wScaleFactor();
    // The two small types have a fixed, flat icon; elsewhere it is a square that follows the width
    // scale, so a factor of 1.5 gives 108 by 108 pixels.
    const QSize iconSize = small ? QSize(50, 28) : QSize(int(72 * scale), int(72 * scale));
    for (const Entry &entry : entries()) {
        QToolButton *button = nullptr;
        if (isOffered(entry, type)) {
            button = new QToolButton(this);
            button->setObjectName(QLatin1String(entry.text));
            if (*entry.icon)
                button->setIcon(QIcon(QLatin1String(entry.icon)));
            button->setIconSize(iconSize);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            // Rows never shrink below icon and label: the spacer under the
            // grid gives way first.
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
            const int pageId = pageIdOf(entry.pageId, type);
            button->setEnabled(isAvailable(pageId));
            // A disabled button gets no clicks: its presses come here to say why.
            button->installEventFilter(this);
            m_group->addButton(button, pageId);
        }
        // Appended even when null, or the indexes of all later entries would slip against the
        // table.
        m_buttons.append(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &MainPanel::pageRequested);
    retranslate();
    initLayout();
    // Download starts disabled, even where its page is available, until setDownloadEnabled(true)
    // is called.
    setDownloadEnabled(false);
}

QToolButton *MainPanel::button(const char *text) const
{
    const QVector<Entry> &table = entries();
    for (int i = 0; i < table.size(); ++i) {
        // Compares the untranslated text, so the lookup works in any language. Null means either
        // an unknown text or an entry that is not offered.
        if (qstrcmp(table.at(i).text, text) == 0)
            return m_buttons.at(i);
    }
    return nullptr;
}

void MainPanel::initLayout()
{
    // A widget takes a new layout only once the old one is gone. Deleting the layout leaves the
    // buttons alive, as they are children of the panel.
    delete layout();
    const int rotation = HMIMetaInfo::rotateX();
    const int columns = rotation == 0 || rotation == 2 ? 5 : 3;
    auto *grid = new QGridLayout;
    for (int column = 0; column < columns; ++column)
        grid->setColumnStretch(column, 1);
    int cell = 0;
    for (QToolButton *button : qAsConst(m_buttons)) {
        if (!button)
            continue;
        // A style sheet's own minimum (the supervisor's is 40 pixels) would
        // let the rows shrink under their labels.
        button->ensurePolished();
        button->setMinimumHeight(button->sizeHint().height());
        // Cells are counted over existing buttons only, so entries without one leave no gap. With
        // five columns, cell 7 lands in row 1, column 2.
        grid->addWidget(button, cell / columns, cell % columns);
        ++cell;
    }
    auto *box = new QVBoxLayout(this);
    // The frame around the menu has its margins already.
    box->setContentsMargins(0, 0, 0, 0);
    box->addLayout(grid);
    box->addSpacerItem(new QSpacerItem(20, 219, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void MainPanel::setDownloadEnabled(bool enabled)
{
    // A model whose import and export page this build does not have (the
    // built-in controller's) keeps the entry off, saying why.
    if (QToolButton *download = button("Download"))
        download->setEnabled(enabled && isAvailable(m_group->id(download)));
}

void MainPanel::setWifiVisible(bool visible)
{
    // Hiding does not rebuild the grid: the cell stays reserved and the other buttons keep their
    // places.
    if (QToolButton *wifi = button("WifiSetting"))
        wifi->setVisible(visible);
}

void MainPanel::removeEntry(int pageId)
{
    QToolButton *button = qobject_cast<QToolButton *>(m_group->button(pageId));
    const int at = m_buttons.indexOf(button);
    // Both tests are needed: with an unknown id the button is null, and indexOf() may then find
    // the null slot of an entry that was not offered.
    if (!button || at < 0)
        return;
    m_group->removeButton(button);
    // The slot is emptied, not removed, to keep the indexes in step with the table. The button is
    // deleted at once, so pointers obtained earlier from button() are no longer valid.
    m_buttons[at] = nullptr;
    delete button;
    initLayout();
}

void MainPanel::retranslate()
{
    setWindowTitle(tr("Control Panel"));
    const QVector<Entry> &table = entries();
    for (int i = 0; i < table.size(); ++i) {
        QToolButton *button = m_buttons.at(i);
        if (!button)
            continue;
        button->setText(tr(table.at(i).text));
        button->setToolTip(isAvailable(m_group->id(button)) ? QString() : unavailableText());
    }
}

QString MainPanel::unavailableText()
{
    return tr("Not available in this version");
}

bool MainPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    const bool tap = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    // Only a page that is not available gets the explanation. A Download button that is merely
    // switched off for now falls through to the normal handling.
    if (tap && button && !button->isEnabled() && !isAvailable(m_group->id(button))) {
        // On release: a tool tip goes away at any press or release before it.
        if (event->type() == QEvent::MouseButtonRelease)
            QToolTip::showText(button->mapToGlobal(button->rect().center()), unavailableText(), button);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainPanel::changeEvent(QEvent *event)
{
    // The new texts must be in place before fitLabels() measures them.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange)
        fitLabels();
}

void MainPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitLabels();
}

void MainPanel::fitLabels()
{
    // The grid has laid the buttons out before this widget hears of its new
    // size: a label longer than its column gets a smaller font, never cut.
    for (QToolButton *button : qAsConst(m_buttons)) {
        if (!button)
            continue;
        // Starts from the panel's own font every time, not the button's reduced one, so a label
        // can grow again when its column gets wider.
        QFont label = font();
        const int room = button->width() - kLabelPadding;
        // pixelSize() is -1 for a font set in points; QFontInfo then supplies the size in pixels.
        int size = label.pixelSize() > 0 ? label.pixelSize() : QFontInfo(label).pixelSize();
        label.setPixelSize(size);
        // Goes down one pixel at a time. If a label has 112 pixels of room and measures 118 at
        // size 18 and 111 at size 17, it stops at 17. At kSmallestLabelPixels it stops even if the
        // text is still too wide.
        while (size > kSmallestLabelPixels && QFontMetrics(label).horizontalAdvance(button->text()) > room)
            label.setPixelSize(--size);
        if (button->font() != label)
            button->setFont(label);
    }
}
