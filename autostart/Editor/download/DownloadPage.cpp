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
#include <QtWidgets/QSpacerItem>

namespace {

bool smallScreen()
{
    const int type = HMIMetaInfo::deviceType();
    return type == 4 || type == 16;
}

bool landscape()
{
    const int rotation = HMIMetaInfo::rotateX();
    return rotation == 0 || rotation == 2;
}

} // namespace

DownloadPage::DownloadPage(QWidget *panel)
    : ImportExportPage(panel)
{
    setupUi();
    slot_setLayout(NormalLayout);
    if (panel && panel->metaObject()->indexOfSignal("changeLayout()") >= 0)
        connect(panel, SIGNAL(changeLayout()), this, SLOT(slot_setLayout()));
    retranslateUi();
}

DownloadPage::~DownloadPage()
{
    delete m_quickUpdateList;
    delete m_transferDialog;
    delete m_ipDialog;
    delete m_uploadDialog;
}

QPushButton *DownloadPage::makeButton(const char *objectName)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QLatin1String(objectName));
    const QSize size = smallScreen() ? QSize(65, 25) : QSize(100, 40);
    button->setMinimumSize(int(size.width() * HMIMetaInfo::wScaleFactor()),
                           int(size.height() * HMIMetaInfo::hScaleFactor()));
    return button;
}

void DownloadPage::setupUi()
{
    m_record = makeButton("recordButton");
    m_project = makeButton("projectButton");
    m_recipeExport = makeButton("recipeExportButton");
    m_plcProgram = makeButton("plcProgramButton");
    m_download = makeButton("downloadButton");
    m_upload = makeButton("uploadButton");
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
    m_quickUpdateList = new FileFilterDialog;
    m_quickUpdateList->hide();
    placeOnPanel(m_quickUpdateList);
    setupPlcUi();

    addActionButton(m_record, RecordChoice);
    addActionButton(m_project, HmiProject);
    addActionButton(m_recipeExport, RecipeExport);
    addActionButton(m_recipeImport, RecipeImport);
    addActionButton(m_logo, Logo);
    addActionButton(m_systemLog, SystemLogs);
    addActionButton(m_screenshot, Screenshots);
    // The serial download engine is not in this build.
    addUnavailableButton(m_plcProgram);
    addActionButton(m_upload, UploadChoice);
    addControl(m_download);
    connect(m_download, &QPushButton::clicked, this, &DownloadPage::slot_btnDownload);
    connect(m_quickUpdateList, &FileFilterDialog::quickUpdate, this, &ImportExportPage::slot_quickUpdated);
    connect(m_backup, &QPushButton::clicked, this, &DownloadPage::slot_backupApp);
    connect(m_restore, &QPushButton::clicked, this, &DownloadPage::slot_restoreApp);
}

void DownloadPage::retranslateUi()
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
    m_download->setText(tr("Download"));
    m_upload->setText(tr("Upload"));
    m_logo->setText(tr("logo"));
    m_systemLog->setText(tr("SystemLog"));
    m_screenshot->setText(tr("LocalSreenshots"));
    retranslatePlcUi();
    m_backupRowLabel->hide();
    m_backup->hide();
    m_restore->hide();
    m_lines[2]->hide();
    m_lines[3]->hide();
}

void DownloadPage::slot_setLayout(int type)
{
    Q_UNUSED(type)
    delete layout();
    const bool upright = !landscape();
    auto *page = new QVBoxLayout(this);
    if (smallScreen())
        page->setSpacing(0);
    else
        page->setSpacing(int((upright ? 10 * HMIMetaInfo::hScaleFactor() : 6 * HMIMetaInfo::wScaleFactor())));
    auto *first = new QHBoxLayout;
    first->addWidget(m_mountLabel);
    first->addWidget(m_diskSelector);
    first->addWidget(m_codecLabel);
    first->addWidget(m_codecSelector);
    first->addSpacerItem(new QSpacerItem(upright ? 6 : 40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    page->addLayout(first);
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
    const QList<QWidget *> update { m_updateLabel, m_plcProgram, m_project, m_download, m_upload };
    const QList<QWidget *> exports { m_exportLabel, m_record, m_systemLog, m_recipeExport, m_screenshot };
    const QList<QWidget *> imports { m_importLabel, m_recipeImport, m_logo };
    for (int column = 0; column < update.size(); ++column)
        grid->addWidget(update.at(column), 2, column);
    grid->addWidget(m_lines[0], 3, 0, 1, 5);
    for (int column = 0; column < exports.size(); ++column)
        grid->addWidget(exports.at(column), 4, column);
    grid->addWidget(m_lines[1], 5, 0, 1, 5);
    for (int column = 0; column < imports.size(); ++column)
        grid->addWidget(imports.at(column), 6, column);
    grid->addWidget(m_lines[2], 7, 0, 1, 5);
    grid->addWidget(m_backupRowLabel, 8, 0);
    grid->addWidget(m_backup, 8, 1);
    grid->addWidget(m_restore, 8, 2);
    grid->addWidget(m_lines[3], 9, 0, 1, 5);
}

void DownloadPage::layOutUpright(QGridLayout *grid)
{
    // Every cell spans two columns; long rows go on.
    const auto row = [grid](int at, const QList<QWidget *> &cells) {
        for (int i = 0; i < cells.size(); ++i) {
            if (cells.at(i))
                grid->addWidget(cells.at(i), at, 2 * i, 1, 2);
        }
    };
    row(0, { m_portLabel, m_portSelector, m_interfaceSelector });
    grid->addWidget(m_plcIpEdit, 0, 4, 1, 2);
    row(1, { m_baudLabel, m_baudSelector });
    row(2, { m_deviceTypeLabel, m_deviceTypeSelector, m_progressBar });
    row(3, { m_updateLabel, m_plcProgram, m_project });
    row(4, { nullptr, m_download, m_upload });
    grid->addWidget(m_lines[0], 5, 0, 1, 6);
    row(6, { m_exportLabel, m_record, m_systemLog });
    row(7, { nullptr, m_recipeExport, m_screenshot });
    grid->addWidget(m_lines[1], 8, 0, 1, 6);
    row(9, { m_importLabel, m_recipeImport, m_logo });
    grid->addWidget(m_lines[2], 10, 0, 1, 6);
    row(11, { m_backupRowLabel, m_backup, m_restore });
    grid->addWidget(m_lines[3], 12, 0, 1, 6);
}

void DownloadPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    ImportExportPage::changeEvent(event);
}

void DownloadPage::hideEvent(QHideEvent *event)
{
    if (m_quickUpdateList->isVisible())
        m_quickUpdateList->hide();
    ImportExportPage::hideEvent(event);
}
