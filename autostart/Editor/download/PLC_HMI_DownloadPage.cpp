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
#include <QtWidgets/QSpacerItem>

namespace {

bool landscape()
{
    const int rotation = HMIMetaInfo::rotateX();
    return rotation == 0 || rotation == 2;
}

// The panel's own controller.
const char kLocalController[] = "127.0.0.1";

} // namespace

PLC_HMI_DownloadPage::PLC_HMI_DownloadPage(QWidget *panel)
    : ImportExportPage(panel)
{
    setPicksFirstDisk(true);
    setupUi();
    slot_setLayout();
    if (panel && panel->metaObject()->indexOfSignal("changeLayout()") >= 0)
        connect(panel, SIGNAL(changeLayout()), this, SLOT(slot_setLayout()));
    retranslateUi();
}

PLC_HMI_DownloadPage::~PLC_HMI_DownloadPage()
{
    delete m_transferDialog;
}

QPushButton *PLC_HMI_DownloadPage::makeButton(const char *objectName)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setMinimumSize(int(100 * HMIMetaInfo::wScaleFactor()), int(40 * HMIMetaInfo::hScaleFactor()));
    return button;
}

void PLC_HMI_DownloadPage::setupUi()
{
    m_record = makeButton("recordButton");
    m_project = makeButton("projectButton");
    m_recipeExport = makeButton("recipeExportButton");
    m_plcProgram = makeButton("plcProgramButton");
    m_more = makeButton("moreButton");
    m_recipeImport = makeButton("recipeImportButton");
    m_logo = makeButton("logoButton");
    m_systemLog = makeButton("systemLogButton");
    m_screenshot = makeButton("screenshotButton");
    m_restore = makeButton("restoreButton");
    m_backup = makeButton("backupButton");
    m_mountLabel = new QLabel(this);
    m_codecLabel = new QLabel(this);
    m_importLabel = new QLabel(this);
    m_exportLabel = new QLabel(this);
    m_updateLabel = new QLabel(this);
    m_backupRowLabel = new QLabel(this);
    for (QFrame *&line : m_lines) {
        line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }
    // Every CSV export of this page is in GBK: the choice is not offered.
    m_codecSelector->clear();
    m_codecSelector->addItem(QStringLiteral("GBK"));
    m_codecSelector->hide();
    m_codecLabel->hide();
    m_transferDialog = new FileTransferConfigDlg;
    m_transferDialog->hide();
    m_transferDialog->setIpText(QLatin1String(kLocalController));
    placeOnPanel(m_transferDialog);

    addActionButton(m_record, RecordChoice);
    addActionButton(m_project, HmiProject);
    addActionButton(m_recipeExport, RecipeExport);
    addActionButton(m_plcProgram, G5mDownload);
    addActionButton(m_recipeImport, RecipeImport);
    addActionButton(m_logo, Logo);
    addActionButton(m_systemLog, SystemLogs);
    addActionButton(m_screenshot, Screenshots);
    connect(m_more, &QPushButton::clicked, this, &PLC_HMI_DownloadPage::slot_MoreApp);
    connect(m_backup, &QPushButton::clicked, this, &PLC_HMI_DownloadPage::slot_backupApp);
    connect(m_restore, &QPushButton::clicked, this, &PLC_HMI_DownloadPage::slot_restoreApp);
}

QList<QWidget *> PLC_HMI_DownloadPage::moreRows() const
{
    return { m_exportLabel, m_record, m_systemLog, m_recipeExport, m_screenshot, m_lines[0],
             m_importLabel, m_recipeImport, m_logo, m_lines[1] };
}

bool PLC_HMI_DownloadPage::showsMore() const
{
    return !m_exportLabel->isHidden();
}

void PLC_HMI_DownloadPage::retranslateUi()
{
    setWindowTitle(tr("Download"));
    m_mountLabel->setText(tr("Mount device:"));
    m_codecLabel->setText(tr("Export Code Selection:"));
    m_importLabel->setText(tr("Import:"));
    m_exportLabel->setText(tr("Export:"));
    m_updateLabel->setText(tr("Update:"));
    m_record->setText(tr("Record"));
    m_project->setText(tr("HMI Pro."));
    m_recipeExport->setText(tr("Recipe Data"));
    m_recipeImport->setText(tr("Recipe Data"));
    m_plcProgram->setText(tr("PLC Pro."));
    m_more->setText(tr("More"));
    m_logo->setText(tr("logo"));
    m_systemLog->setText(tr("SystemLog"));
    m_screenshot->setText(tr("LocalSreenshots"));
    // The combined panel and controller edition opens on the update row alone.
    if (HMIMetaInfo::has_G5M_KQ(HMIMetaInfo::deviceType())) {
        for (QWidget *widget : moreRows())
            widget->hide();
        m_backupRowLabel->hide();
    }
    m_backup->hide();
    m_restore->hide();
    m_lines[2]->hide();
    m_lines[3]->hide();
    m_backupRowLabel->hide();
}

void PLC_HMI_DownloadPage::slot_MoreApp()
{
    const bool show = !showsMore();
    for (QWidget *widget : moreRows())
        widget->setVisible(show);
    if (!show) {
        m_backupRowLabel->hide();
        m_backup->hide();
        m_restore->hide();
        m_lines[2]->hide();
    }
}

void PLC_HMI_DownloadPage::slot_setLayout()
{
    delete layout();
    const bool upright = !landscape();
    auto *page = new QVBoxLayout(this);
    page->setSpacing(int(upright ? 20 * HMIMetaInfo::hScaleFactor() : 6 * HMIMetaInfo::wScaleFactor()));
    auto *first = new QHBoxLayout;
    first->addWidget(m_mountLabel);
    first->addWidget(m_diskSelector);
    first->addWidget(m_codecLabel);
    first->addWidget(m_codecSelector);
    first->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    page->addLayout(first);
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
    const QList<QWidget *> update { m_updateLabel, m_plcProgram, m_project, m_more };
    const QList<QWidget *> exports { m_exportLabel, m_record, m_systemLog, m_recipeExport, m_screenshot };
    const QList<QWidget *> imports { m_importLabel, m_recipeImport, m_logo };
    for (int column = 0; column < update.size(); ++column)
        grid->addWidget(update.at(column), 1, column);
    grid->addWidget(m_lines[0], 2, 0, 1, 5);
    for (int column = 0; column < exports.size(); ++column)
        grid->addWidget(exports.at(column), 3, column);
    grid->addWidget(m_lines[1], 4, 0, 1, 5);
    for (int column = 0; column < imports.size(); ++column)
        grid->addWidget(imports.at(column), 5, column);
    grid->addWidget(m_lines[2], 6, 0, 1, 5);
    grid->addWidget(m_backupRowLabel, 7, 0);
    grid->addWidget(m_backup, 7, 1);
    grid->addWidget(m_restore, 7, 2);
    grid->addWidget(m_lines[3], 8, 0, 1, 5);
}

void PLC_HMI_DownloadPage::layOutUpright(QGridLayout *grid)
{
    grid->addWidget(m_progressBar, 0, 2, 1, 2);
    const auto row = [grid](int at, const QList<QWidget *> &cells) {
        for (int i = 0; i < cells.size(); ++i) {
            if (cells.at(i))
                grid->addWidget(cells.at(i), at, i);
        }
    };
    row(1, { m_updateLabel, m_plcProgram, m_project, m_more });
    grid->addWidget(m_lines[0], 2, 0, 1, 4);
    row(3, { m_exportLabel, m_record, m_systemLog });
    row(4, { nullptr, nullptr, m_recipeExport, m_screenshot });
    grid->addWidget(m_lines[1], 5, 0, 1, 4);
    row(6, { m_importLabel, m_recipeImport, m_logo });
    grid->addWidget(m_lines[2], 7, 0, 1, 4);
    row(8, { m_backupRowLabel, m_backup, m_restore });
    grid->addWidget(m_lines[3], 9, 0, 1, 4);
}

void PLC_HMI_DownloadPage::runAction(int code, const QString &file, const QString &folder)
{
    if (code != G5mDownload) {
        ImportExportPage::runAction(code, file, folder);
        return;
    }
    m_transferDialog->setFileFieldsHidden(true);
    m_transferDialog->retranslateUi(1);
    if (runBox(m_transferDialog) != QDialog::Accepted)
        return;
    G5MFileTransfer transfer;
    transfer.setOperation(G5mDownload);
    transfer.setFilePath(file);
    transfer.ipAddress = m_transferDialog->ipText();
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
    if (m_transferDialog->isVisible())
        m_transferDialog->hide();
    ImportExportPage::hideEvent(event);
}
