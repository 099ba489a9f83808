/*
 * Lays the shared form's widgets out for the panel's orientation and adds the network program
 * download to the actions of the base page. The constructor makes the widgets once in setupUi;
 * slot_setLayout can run again whenever the panel emits changeLayout, and then rebuilds the
 * layouts around the same widgets. The folding state of the export and import rows is kept in the
 * widgets themselves, where showsMore reads it. runAction handles the download code here and hands
 * other codes to ImportExportPage.
 */
#include "PLC_HMI_DownloadPage.h"

#include "FileTransferConfigDlg.h"
#include "DiskComboBox.h"
#include "FileTreeView.h"
#include "G5MFileTransfer.h"
#include "HMIMetaInfo.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace {

// The panel's own controller.
const char kLocalController[] = "127.0.0.1";

} // namespace

PLC_HMI_DownloadPage::PLC_HMI_DownloadPage(QWidget *panel)
    : ImportExportPage(panel)
    , m_form(this, QSize(100, 40), staticMetaObject.className())
{
    setPicksFirstDisk(true);
    setBuiltInControllerForms(true);
    setupUi();
    slot_setLayout();
    // The panel is known only as a QWidget, so the signal is looked up by name first; a
    // string-based connect to a signal that does not exist would fail with a runtime warning.
    if (panel && panel->metaObject()->indexOfSignal("changeLayout()") >= 0)
        connect(panel, SIGNAL(changeLayout()), this, SLOT(slot_setLayout()));
    // Comes after setupUi, because it sets the text of m_more and hides rows that must already
    // exist.
    retranslateUi();
}

PLC_HMI_DownloadPage::~PLC_HMI_DownloadPage()
{
    delete m_transferDialog;
}

void PLC_HMI_DownloadPage::setupUi()
{
    m_more = m_form.makeButton("moreButton");
    // Tab goes along the update row.
    setTabOrder(m_form.plcProgram, m_more);
    // Every CSV export of this page is in GBK: the choice is not offered.
    m_codecSelector->clear();
    // The first item added to an empty combo box becomes the current one, so the hidden selector
    // still has GBK selected.
    m_codecSelector->addItem(QStringLiteral("GBK"));
    m_codecSelector->hide();
    m_form.codecLabel->hide();
    m_transferDialog = new FileTransferConfigDlg;
    m_transferDialog->hide();
    m_transferDialog->setIpText(QLatin1String(kLocalController));
    placeOnPanel(m_transferDialog);

    for (const auto &action : m_form.actions(G5mDownload))
        addActionButton(action.first, action.second);
    connect(m_more, &QPushButton::clicked, this, &PLC_HMI_DownloadPage::slot_MoreApp);
    connect(m_form.backup, &QPushButton::clicked, this, &PLC_HMI_DownloadPage::slot_backupApp);
    connect(m_form.restore, &QPushButton::clicked, this, &PLC_HMI_DownloadPage::slot_restoreApp);
}

QList<QWidget *> PLC_HMI_DownloadPage::moreRows() const
{
    return { m_form.exportLabel, m_form.record, m_form.systemLog, m_form.recipeExport, m_form.screenshot,
             m_form.lines[0], m_form.importLabel, m_form.recipeImport, m_form.logo, m_form.lines[1] };
}

bool PLC_HMI_DownloadPage::showsMore() const
{
    // isHidden reports an explicit hide only. isVisible would also be false while the page itself
    // is not on screen, and the first press of More would then be misjudged.
    return !m_form.exportLabel->isHidden();
}

void PLC_HMI_DownloadPage::retranslateUi()
{
    m_form.retranslate();
    m_more->setText(tr("More"));
    // The combined panel and controller edition opens on the update row alone.
    if (HMIMetaInfo::has_G5M_KQ(HMIMetaInfo::deviceType())) {
        // This also runs at a language change, so rows opened with More fold up again on this
        // edition.
        for (QWidget *widget : moreRows())
            widget->hide();
    }
    m_form.hideBackupRow();
}

void PLC_HMI_DownloadPage::slot_MoreApp()
{
    // Read before the loop, since the loop changes the export label that showsMore looks at.
    const bool show = !showsMore();
    for (QWidget *widget : moreRows())
        widget->setVisible(show);
    // The backup row is not part of moreRows: folding hides it too, unfolding leaves it as it is.
    if (!show) {
        m_form.backupRowLabel->hide();
        m_form.backup->hide();
        m_form.restore->hide();
        m_form.lines[2]->hide();
    }
}

void PLC_HMI_DownloadPage::slot_setLayout()
{
    // A widget accepts no second layout while it has one, so the old one goes first. Deleting a
    // layout leaves its widgets alive, and on the first call there is none to delete.
    delete layout();
    const bool upright = !ImportExportForm::landscape();
    auto *page = new QVBoxLayout(this);
    // The cast truncates: upright with a height factor of 1.5 gives 30 pixels, landscape with a
    // width factor of 1.25 gives 7 (from 7.5).
    page->setSpacing(int(upright ? 20 * HMIMetaInfo::hScaleFactor() : 6 * HMIMetaInfo::wScaleFactor()));
    page->addLayout(m_form.mountRow(m_diskSelector, m_codecSelector, 40));
    page->addWidget(m_fileTree, 1);
    auto *grid = new QGridLayout;
    if (upright)
        layOutUpright(grid);
    else
        layOutLandscape(grid);
    page->addLayout(grid);
}

void PLC_HMI_DownloadPage::layOutLandscape(QGridLayout *grid)
{
    grid->addWidget(m_progressBar, 0, 3, 1, 2);
    m_form.layOutLandscape(grid, 1, { m_more });
}

void PLC_HMI_DownloadPage::layOutUpright(QGridLayout *grid)
{
    grid->addWidget(m_progressBar, 0, 2, 1, 2);
    const auto row = [grid](int at, const QList<QWidget *> &cells) {
        ImportExportForm::addUprightRow(grid, at, cells, 1);
    };
    row(1, { m_form.updateLabel, m_form.plcProgram, m_form.project, m_more });
    grid->addWidget(m_form.lines[0], 2, 0, 1, 4);
    row(3, { m_form.exportLabel, m_form.record, m_form.systemLog });
    row(4, { nullptr, nullptr, m_form.recipeExport, m_form.screenshot });
    // Rows 1 to 4 are taken by the button rows and the line above, so the tail starts at row 5.
    m_form.layOutUprightTail(grid, 5, 1, 4);
}

void PLC_HMI_DownloadPage::runAction(int code, const QString &file, const QString &folder)
{
    if (code != G5mDownload) {
        ImportExportPage::runAction(code, file, folder);
        return;
    }
    // The file is already chosen and arrives as an argument, so the dialog has to supply just the
    // address.
    m_transferDialog->setFileFieldsHidden(true);
    m_transferDialog->retranslateUi(1);
    if (runBox(m_transferDialog) != QDialog::Accepted)
        return;
    G5MFileTransfer transfer;
    transfer.setOperation(G5mDownload);
    transfer.setFilePath(file);
    transfer.ipAddress = m_transferDialog->ipText();
    // Reached only after the dialog is accepted, so a cancel leaves the controls untouched. They
    // are enabled again however the transfer ended.
    setControlsEnabled(false);
    transfer.execute();
    setControlsEnabled(true);
}

void PLC_HMI_DownloadPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    ImportExportPage::changeEvent(event);
}

void PLC_HMI_DownloadPage::hideEvent(QHideEvent *event)
{
    // Being a window of its own, the dialog would otherwise stay on screen after the page is gone.
    if (m_transferDialog->isVisible())
        m_transferDialog->hide();
    ImportExportPage::hideEvent(event);
}
