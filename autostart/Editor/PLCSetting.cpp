/*
 * Edits three keys of the run time's settings file through a small form. Showing the page runs
 * readPlcConfig(), which fills the members, and then showConfig(), which copies them to the
 * widgets. Apply goes the other way, from widgets to members to file, and then emits goback. The
 * two lists are stored as positions, so the order in which retranslateUi() fills them is part of
 * the file format.
 */
#include "PLCSetting.h"

#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const char kRunStopKey[] = "EnableRunStopConfig";
const char kDropTimeKey[] = "UPSDropTime";
const char kDropBehaviorKey[] = "UPSDropBehavior";
// What a missing key reads as: Stop, and index 0 for the two lists.
const char kMissing[] = "admin";

} // namespace

QString PLCSetting::configPath()
{
    return UtilsHelper::boardPath(QStringLiteral("/opt/runtime/LOGFILE.cfg"));
}

PLCSetting::PLCSetting(QWidget *parent)
    : QWidget(parent),
      m_startBox(new QCheckBox(this)),
      m_stopBox(new QCheckBox(this)),
      m_applyButton(new QPushButton(this)),
      m_bootGroup(new QGroupBox(this)),
      m_upsGroup(new QGroupBox(this)),
      m_dropTimeBox(new QComboBox(this)),
      m_dropBehaviorBox(new QComboBox(this)),
      m_dropTimeLabel(new QLabel(this)),
      m_dropBehaviorLabel(new QLabel(this))
{
    const float scale = HMIMetaInfo::wScaleFactor();
    const int box = qRound(24 * scale);
    setStyleSheet(QStringLiteral("QCheckBox::indicator{ width: %1px;height: %2px;}").arg(box).arg(box));
    m_applyButton->setMinimumSize(120, 40);
    // The drop time is the UPS's: shown, not changed here.
    m_dropTimeBox->setEnabled(false);
    auto *boot = new QVBoxLayout(m_bootGroup);
    boot->setSpacing(30);
    boot->addWidget(m_startBox);
    boot->addWidget(m_stopBox);
    auto *ups = new QFormLayout(m_upsGroup);
    ups->setSpacing(30);
    ups->addRow(m_dropTimeLabel, m_dropTimeBox);
    ups->addRow(m_dropBehaviorLabel, m_dropBehaviorBox);
    auto *groups = new QHBoxLayout;
    groups->addWidget(m_bootGroup);
    groups->addWidget(m_upsGroup);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(qRound(24 * scale));
    layout->addLayout(groups);
    layout->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // clicked comes from the user only, not from setChecked(), so showConfig() and the two slots
    // can set the boxes without calling each other.
    connect(m_startBox, &QCheckBox::clicked, this, &PLCSetting::slot_startClicked);
    connect(m_stopBox, &QCheckBox::clicked, this, &PLCSetting::slot_stopClicked);
    connect(m_applyButton, &QPushButton::clicked, this, &PLCSetting::slot_apply);
    retranslateUi();
}

void PLCSetting::readPlcConfig()
{
    const QSettings file(configPath(), QSettings::IniFormat);
    m_runStopConfig = file.value(QLatin1String(kRunStopKey), QLatin1String(kMissing)).toString();
    // Not a number (the missing key's text among them): the first entry.
    m_dropTimeIndex = file.value(QLatin1String(kDropTimeKey), QLatin1String(kMissing)).toString().toInt();
    m_dropBehaviorIndex = file.value(QLatin1String(kDropBehaviorKey), QLatin1String(kMissing)).toString().toInt();
}

bool PLCSetting::writePlcConfig() const
{
    // Keys of the run time's own that this page does not know stay: the
    // file is copied, changed and renamed into place.
    const QString path = configPath();
    // In the same directory as the target, so the rename stays within one file system.
    const QString temporary = path + QStringLiteral(".tmp");
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy() does not overwrite, so a leftover temporary file would make the copy fail.
    // With no settings file yet, the copy is skipped and a new file holds just these three keys.
    QFile::remove(temporary);
    if (QFile::exists(path) && !QFile::copy(path, temporary))
        return false;
    {
        // The block ends the object's life before the rename, so it cannot write to the temporary
        // path afterwards.
        QSettings file(temporary, QSettings::IniFormat);
        file.setValue(QLatin1String(kRunStopKey), m_runStopConfig);
        file.setValue(QLatin1String(kDropTimeKey), m_dropTimeIndex);
        file.setValue(QLatin1String(kDropBehaviorKey), m_dropBehaviorIndex);
        // Writes the values out now; without it status() could not report a failed write.
        file.sync();
        if (file.status() != QSettings::NoError) {
            QFile::remove(temporary);
            return false;
        }
    }
    // std::rename replaces an existing target on Linux, whereas QFile::rename() would refuse.
    const bool renamed = std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
    if (!renamed)
        QFile::remove(temporary);
    else
        FileSync::syncFile(path);
    return renamed;
}

void PLCSetting::showEvent(QShowEvent *event)
{
    // Reads the file afresh, so clicks that were not applied are gone when the page is shown
    // again.
    readPlcConfig();
    showConfig();
    QWidget::showEvent(event);
}

void PLCSetting::showConfig()
{
    // An index outside a list leaves its box without a selection.
    m_dropTimeBox->setCurrentIndex(m_dropTimeIndex < m_dropTimeBox->count() ? m_dropTimeIndex : -1);
    m_dropBehaviorBox->setCurrentIndex(m_dropBehaviorIndex < m_dropBehaviorBox->count() ? m_dropBehaviorIndex : -1);
    // Any text with a 1 in it counts as Start; "0" and the missing key's text have none and give
    // Stop.
    const bool start = m_runStopConfig.contains(QLatin1Char('1'));
    m_startBox->setChecked(start);
    m_stopBox->setChecked(!start);
}

void PLCSetting::slot_startClicked()
{
    m_stopBox->setChecked(false);
}

void PLCSetting::slot_stopClicked()
{
    m_startBox->setChecked(false);
}

void PLCSetting::slot_apply()
{
    // Only the Start box decides what is stored; the Stop box is not consulted.
    m_runStopConfig = m_startBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    m_dropTimeIndex = m_dropTimeBox->currentIndex();
    m_dropBehaviorIndex = m_dropBehaviorBox->currentIndex();
    // A failed write is logged, and the page is left all the same.
    if (!writePlcConfig())
        PanelAutostartMetaDate::log(0, "PLC settings: %s not written", qPrintable(configPath()));
    emit goback();
}

void PLCSetting::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        // Refilling the lists has dropped their selection, so it is set again from the members.
        showConfig();
    }
    QWidget::changeEvent(event);
}

void PLCSetting::retranslateUi()
{
    setWindowTitle(tr("PLCsetting"));
    m_startBox->setText(tr("Start"));
    m_stopBox->setText(tr("Stop"));
    m_applyButton->setText(tr("Apply"));
    m_bootGroup->setTitle(tr("PLC boot status"));
    m_upsGroup->setTitle(tr("UPS setting"));
    m_dropTimeLabel->setText(tr("Power drop time:"));
    m_dropBehaviorLabel->setText(tr("Power drop behavior:"));
    // Cleared first, or every language change would add the entries once more. The position is
    // what gets stored: 600ms is index 2, Reboot is index 1.
    m_dropTimeBox->clear();
    m_dropTimeBox->addItems({ tr("200ms"), tr("400ms"), tr("600ms"), tr("800ms"), tr("1000ms") });
    m_dropBehaviorBox->clear();
    m_dropBehaviorBox->addItems({ tr("Shutdown"), tr("Reboot") });
}
