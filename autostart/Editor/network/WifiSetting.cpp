/*
 * Switches Wi-Fi on or off and lists the networks found by a scan. The stored setting "EnableWifi"
 * decides: showing the page brings the check box in line with it, a toggle writes it, and each
 * timeout reads it before refreshing. A refresh fills m_networks and updates the table cells in
 * place, row for row, so a tapped row is also the index into that list. The mutex covers the list
 * in the timeout and in the tap, and is let go before the log-in dialog runs.
 */
#include "WifiSetting.h"

#include "CommandRunner.h"
#include "HMIMetaInfo.h"
#include "RuntimeSettings.h"
#include "WifiLoginDlg.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Owned by the table once placed in a cell.
QToolButton *pictureButton()
{
    auto *button = new QToolButton;
    button->setIconSize(QSize(40, 40));
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The table starts with 8 empty rows and hidden; the first refresh sets the real number of rows.
WifiSetting::WifiSetting(QWidget *parent)
    : QWidget(parent)
    , m_enableBox(new QCheckBox(this))
    , m_table(new QTableWidget(8, 4, this))
    , m_refreshTimer(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(m_enableBox);
    layout->addWidget(m_table, 1);
    m_table->hide();
    m_table->horizontalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setColumnWidth(0, qRound(400 * HMIMetaInfo::wScaleFactor()));
    const int box = qRound(24 * HMIMetaInfo::wScaleFactor());
    setStyleSheet(QStringLiteral("QCheckBox::indicator{ width: %1px;height: %2px;}").arg(box).arg(box));
    connect(m_enableBox, &QCheckBox::toggled, this, &WifiSetting::slot_enableCheck);
    connect(m_table, &QTableWidget::cellClicked, this, &WifiSetting::slot_cellClicked);
    connect(m_refreshTimer, &QTimer::timeout, this, &WifiSetting::slot_timerout);
    retranslateUi();
}

WifiSetting::~WifiSetting()
{
    // The pointer is null when the main widget has already deleted the dialog, and deleting null
    // does nothing.
    delete m_loginDialog.data();
    m_networks.clear();
}

WifiLoginDlg *WifiSetting::loginDialog() const
{
    return m_loginDialog.data();
}

// Levels are half the dBm above -100: -92 gives 4 (sig0), -82 gives 9 (sig1), -70 gives 15 (sig2)
// and -50 gives 25 (sig3). A level below 0 also falls to sig0.
QString WifiSetting::signalPicture(int level)
{
    if (level <= 4)
        return QStringLiteral(":/images/sig0.png");
    if (level <= 9)
        return QStringLiteral(":/images/sig1.png");
    if (level <= 19)
        return QStringLiteral(":/images/sig2.png");
    return QStringLiteral(":/images/sig3.png");
}

void WifiSetting::showEvent(QShowEvent *event)
{
    const bool on = RuntimeSettings::getValue("EnableWifi").toBool();
    // setChecked() emits toggled() only on a change. With the box already right,
    // slot_enableCheck() will not run, so the table is shown or hidden here; this has to be
    // compared before the box is set.
    if (m_enableBox->isChecked() == on)
        m_table->setVisible(on);
    m_enableBox->setChecked(on);
    // No scan happens at once: the first list comes one kRefreshMs after the page is shown.
    m_refreshTimer->start(kRefreshMs);
    QWidget::showEvent(event);
}

void WifiSetting::hideEvent(QHideEvent *event)
{
    m_refreshTimer->stop();
    QWidget::hideEvent(event);
}

void WifiSetting::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void WifiSetting::retranslateUi()
{
    setWindowTitle(tr("WifiSetting"));
    m_enableBox->setText(tr("open wifi"));
}

// Switching off leaves the driver loaded; it hides the table and stores false, which makes the
// next timeouts skip the scan.
void WifiSetting::slot_enableCheck(bool on)
{
    // The USB adapter's driver; loading it again when it is there is harmless.
    if (on)
        runCommand(QStringLiteral("insmod"), { QStringLiteral("/lib/modules/3.2.0/8188eu.ko") });
    m_table->setVisible(on);
    RuntimeSettings::setValue("EnableWifi", on);
}

void WifiSetting::slot_timerout()
{
    QMutexLocker lock(&m_mutex);
    if (RuntimeSettings::getValue("EnableWifi").toBool())
        refresh();
}

// To be called with m_mutex held, as slot_timerout() does; the mutex is not recursive, so it must
// not be locked again in here.
void WifiSetting::refresh()
{
    UtilsHelper::getScanWifiList(m_networks);
    // Rows, items and picture buttons live from one refresh to the next and
    // are only changed: building 64 rows of buttons anew every 5 s held the
    // GUI thread for tens of milliseconds.
    m_table->setRowCount(m_networks.size());
    // The table has no rows by now, so the query for the current network can be left out.
    if (m_networks.isEmpty())
        return;
    UtilsHelper::CurrnetWifiCfg current;
    UtilsHelper::getCurrentWifi(current);
    // Only state 2 counts as connected. Otherwise the identity stays empty, and the test below
    // keeps an empty one from matching a network without identity.
    const QString connected = current.state == 2 ? current.identity : QString();
    for (int row = 0; row < m_networks.size(); ++row) {
        const UtilsHelper::tagWifiInfo &network = m_networks.at(row);
        const bool inUse = !connected.isEmpty() && network.identity == connected;
        setCellText(row, 0, network.name);
        setCellText(row, 1, inUse ? tr("connected") : QString());
        setCellPicture(row, 2, network.encrypted ? QStringLiteral(":/images/psd.png") : QString());
        setCellPicture(row, 3, signalPicture(network.level));
    }
}

// A row added by setRowCount() has no items yet, so the first text creates one, which the table
// then owns. Later an item is touched only when its text differs.
void WifiSetting::setCellText(int row, int column, const QString &text)
{
    QTableWidgetItem *item = m_table->item(row, column);
    if (!item)
        m_table->setItem(row, column, new QTableWidgetItem(text));
    else if (item->text() != text)
        item->setText(text);
}

void WifiSetting::setCellPicture(int row, int column, const QString &picture)
{
    auto *button = qobject_cast<QToolButton *>(m_table->cellWidget(row, column));
    if (picture.isEmpty()) {
        // Removing the cell widget also deletes the button, so a picture needed here later gets a
        // new one.
        if (button)
            m_table->removeCellWidget(row, column);
        return;
    }
    if (!button) {
        button = pictureButton();
        m_table->setCellWidget(row, column, button);
    } else if (button->property("picture").toString() == picture) {
        // The button already shows this picture. Its path is kept as a property because an icon
        // cannot be asked which file it came from.
        return;
    }
    auto icon = m_icons.find(picture);
    if (icon == m_icons.end())
        icon = m_icons.insert(picture, QIcon(picture));
    button->setIcon(*icon);
    button->setProperty("picture", picture);
}

void WifiSetting::slot_cellClicked(int row, int /*column*/)
{
    QString name;
    {
        QMutexLocker lock(&m_mutex);
        // Every row is a network, the first one too.
        if (row < 0 || row >= m_networks.size())
            return;
        // The name is copied under the lock, which ends with this block. exec() below runs an
        // event loop in which the refresh timer can fire; a lock still held would block
        // slot_timerout() on this same thread for good.
        name = m_networks.at(row).name;
    }
    // Built at the first tap and used again later; built anew if the main widget has deleted it
    // meanwhile.
    if (!m_loginDialog)
        m_loginDialog = new WifiLoginDlg(HMIMetaInfo::mainWidget());
    m_loginDialog->setTexts(name, QString());
    m_loginDialog->exec();
}
