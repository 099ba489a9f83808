/*
 * Builds the import and export page around the shared form, adding the download and upload buttons
 * and the controller link's selectors. Construction goes through setupUi(), slot_setLayout() and
 * retranslateUi(); later, a panel signal can repeat the layout and a language change the texts.
 * Controls are created once and only moved between layouts, so their connections and choices
 * outlast a new arrangement. Action buttons are registered with a code at the base page, while
 * Download has its own slot.
 */
#include "DownloadPage.h"

#include "DiskComboBox.h"
#include "FileFilterDialog.h"
#include "FileTransferConfigDlg.h"
#include "FileTreeView.h"
#include "IpAddrDialog.h"
#include "PlcFileUploadDlg.h"
#include "HMIMetaInfo.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace {

bool smallScreen()
{
    const int type = HMIMetaInfo::deviceType();
    return type == 4 || type == 16;
}

} // namespace

DownloadPage::DownloadPage(QWidget *panel)
    : ImportExportPage(panel)
    , m_form(this, smallScreen() ? QSize(65, 25) : QSize(100, 40), staticMetaObject.className())
{
    // The controls must exist before they are laid out or given texts. retranslateUi() also does
    // the first fill of the port selector, which sets off slot_comChanged() and so fills the
    // device types.
    setupUi();
    slot_setLayout(NormalLayout);
    // The signal is looked up by name at run time, so a panel without changeLayout() is accepted
    // and no failed connect is logged. The slot without arguments is the one connected.
    if (panel && panel->metaObject()->indexOfSignal("changeLayout()") >= 0)
        connect(panel, SIGNAL(changeLayout()), this, SLOT(slot_setLayout()));
    retranslateUi();
}

DownloadPage::~DownloadPage()
{
    // These dialogs are created without a parent. m_uploadDialog is still null if no upload was
    // started, which delete accepts.
    delete m_quickUpdateList;
    delete m_transferDialog;
    delete m_ipDialog;
    delete m_uploadDialog;
}

void DownloadPage::setupUi()
{
    m_download = m_form.makeButton("downloadButton");
    m_upload = m_form.makeButton("uploadButton");
    // Tab goes along the update row.
    setTabOrder(m_form.plcProgram, m_download);
    setTabOrder(m_download, m_upload);
    m_quickUpdateList = new FileFilterDialog;
    m_quickUpdateList->hide();
    placeOnPanel(m_quickUpdateList);
    setupPlcUi();

    for (const auto &action : m_form.actions(PlcProgram))
        addActionButton(action.first, action.second);
    addActionButton(m_upload, UploadChoice);
    addControl(m_download);
    connect(m_download, &QPushButton::clicked, this, &DownloadPage::slot_btnDownload);
    connect(m_quickUpdateList, &FileFilterDialog::quickUpdate, this, &ImportExportPage::slot_quickUpdated);
    connect(m_form.backup, &QPushButton::clicked, this, &DownloadPage::slot_backupApp);
    connect(m_form.restore, &QPushButton::clicked, this, &DownloadPage::slot_restoreApp);
}

void DownloadPage::retranslateUi()
{
    m_form.retranslate();
    m_download->setText(tr("Download"));
    m_upload->setText(tr("Upload"));
    retranslatePlcUi();
    m_form.hideBackupRow();
}

void DownloadPage::slot_setLayout(int type)
{
    // The old layout has to be deleted before a new one is made, because a widget holds only one.
    // Deleting it leaves the controls alive. The orientation is read afresh below, whatever `type`
    // says.
    Q_UNUSED(type)
    delete layout();
    const bool upright = !ImportExportForm::landscape();
    auto *page = new QVBoxLayout(this);
    if (smallScreen())
        page->setSpacing(0);
    else
        page->setSpacing(int((upright ? 10 * HMIMetaInfo::hScaleFactor() : 6 * HMIMetaInfo::wScaleFactor())));
    page->addLayout(m_form.mountRow(m_diskSelector, m_codecSelector, upright ? 6 : 40));
    m_fileTree->setMinimumHeight(upright ? 40 : 50);
    page->addWidget(m_fileTree, 1);
    auto *grid = new QGridLayout;
    if (smallScreen())
        grid->setSpacing(1);
    if (upright)
        layOutUpright(grid);
    else
        layOutLandscape(grid);
    page->addLayout(grid);
}

void DownloadPage::layOutLandscape(QGridLayout *grid)
{
    // The IP field shares the interface selector's cell: the port decides
    // which of them shows, whichever arrangement the panel asked for.
    const QList<QWidget *> link { m_portLabel, m_portSelector, m_interfaceSelector, m_baudLabel, m_baudSelector };
    for (int column = 0; column < link.size(); ++column)
        grid->addWidget(link.at(column), 0, column);
    grid->addWidget(m_plcIpEdit, 0, 2);
    grid->addWidget(m_deviceTypeLabel, 1, 0);
    grid->addWidget(m_deviceTypeSelector, 1, 1);
    grid->addWidget(m_progressBar, 1, 2, 1, 3);
    m_form.layOutLandscape(grid, 2, { m_download, m_upload });
}

void DownloadPage::layOutUpright(QGridLayout *grid)
{
    // Every cell spans two columns; long rows go on.
    const auto row = [grid](int at, const QList<QWidget *> &cells) {
        ImportExportForm::addUprightRow(grid, at, cells, 2);
    };
    row(0, { m_portLabel, m_portSelector, m_interfaceSelector });
    // With two columns to a cell, the interface selector as third cell starts at column 4. The IP
    // field takes the same place, and slot_comChanged() shows only one of the two.
    grid->addWidget(m_plcIpEdit, 0, 4, 1, 2);
    row(1, { m_baudLabel, m_baudSelector });
    row(2, { m_deviceTypeLabel, m_deviceTypeSelector, m_progressBar });
    row(3, { m_form.updateLabel, m_form.plcProgram, m_form.project });
    row(4, { nullptr, m_download, m_upload });
    grid->addWidget(m_form.lines[0], 5, 0, 1, 6);
    row(6, { m_form.exportLabel, m_form.record, m_form.systemLog });
    row(7, { nullptr, m_form.recipeExport, m_form.screenshot });
    m_form.layOutUprightTail(grid, 8, 2, 6);
}

void DownloadPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    ImportExportPage::changeEvent(event);
}

void DownloadPage::hideEvent(QHideEvent *event)
{
    // The list is a window of its own, so it would stay on the screen after the page has gone.
    if (m_quickUpdateList->isVisible())
        m_quickUpdateList->hide();
    ImportExportPage::hideEvent(event);
}
