/*
 * Makes the buttons, labels and rules shared by the import and export pages and puts them into the
 * grid a page hands over. The constructor creates every widget, because the other methods use the
 * pointers without a check. The labels and buttons carry no text until retranslate() is called.
 * actions() ties buttons to the codes the page runs, and the landscape and upright layouts arrange
 * the same widgets, each rule in lines[] keeping its place between the same rows.
 */
#include "ImportExportForm.h"

#include "HMIMetaInfo.h"
#include "ImportExportPage.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

// The context is kept as a bare pointer, so the string must outlive the form, as a literal does.
// m_page and m_buttonSize are set before the body runs because makeButton() reads both.
ImportExportForm::ImportExportForm(QWidget *page, const QSize &buttonSize, const char *translationContext)
    : m_page(page)
    , m_buttonSize(buttonSize)
    , m_context(translationContext)
{
    record = makeButton("recordButton");
    project = makeButton("projectButton");
    recipeExport = makeButton("recipeExportButton");
    plcProgram = makeButton("plcProgramButton");
    recipeImport = makeButton("recipeImportButton");
    logo = makeButton("logoButton");
    systemLog = makeButton("systemLogButton");
    screenshot = makeButton("screenshotButton");
    restore = makeButton("restoreButton");
    backup = makeButton("backupButton");
    // The loops go over addresses and references so that the members themselves are filled. With
    // the page as parent, Qt deletes these widgets along with it.
    for (QLabel **label : { &mountLabel, &codecLabel, &importLabel, &exportLabel, &updateLabel, &backupRowLabel })
        *label = new QLabel(page);
    for (QFrame *&line : lines) {
        line = new QFrame(page);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }
}

bool ImportExportForm::landscape()
{
    const int rotation = HMIMetaInfo::rotateX();
    return rotation == 0 || rotation == 2;
}

QPushButton *ImportExportForm::makeButton(const char *objectName) const
{
    auto *button = new QPushButton(m_page);
    button->setObjectName(QLatin1String(objectName));
    // int() cuts the fraction off: a width of 75 at a factor of 1.5 gives 112, not 112.5.
    button->setMinimumSize(int(m_buttonSize.width() * HMIMetaInfo::wScaleFactor()),
                           int(m_buttonSize.height() * HMIMetaInfo::hScaleFactor()));
    return button;
}

// The backup and restore buttons are not in the list, so a page that connects buttons from it
// leaves those two without an action.
QList<QPair<QPushButton *, int>> ImportExportForm::actions(int plcProgramCode) const
{
    return { { record, ImportExportPage::RecordChoice },   { project, ImportExportPage::HmiProject },
             { recipeExport, ImportExportPage::RecipeExport }, { recipeImport, ImportExportPage::RecipeImport },
             { logo, ImportExportPage::Logo },             { systemLog, ImportExportPage::SystemLogs },
             { screenshot, ImportExportPage::Screenshots }, { plcProgram, plcProgramCode } };
}

// QT_TRANSLATE_NOOP in retranslate() only marks a literal for extraction and returns it unchanged;
// the lookup happens here, in the page's context. Without a translation there, the source text
// comes back.
QString ImportExportForm::text(const char *source) const
{
    return QCoreApplication::translate(m_context, source);
}

// The sources stand in the import and export page's translations.
void ImportExportForm::retranslate() const
{
    m_page->setWindowTitle(text(QT_TRANSLATE_NOOP("DownloadPage", "Download")));
    mountLabel->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "Mount device:")));
    codecLabel->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "Export Code Selection:")));
    importLabel->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "Import:")));
    exportLabel->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "Export:")));
    updateLabel->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "Update:")));
    record->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "Record")));
    project->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "HMI Pro.")));
    recipeExport->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "Recipe Data")));
    recipeImport->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "Recipe Data")));
    plcProgram->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "PLC Pro.")));
    logo->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "logo")));
    systemLog->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "SystemLog")));
    screenshot->setText(text(QT_TRANSLATE_NOOP("DownloadPage", "LocalSreenshots")));
}

// lines[2] and lines[3] are the rules directly above and below the backup row in both layouts, so
// no doubled rule is left behind.
void ImportExportForm::hideBackupRow() const
{
    for (QWidget *widget : { static_cast<QWidget *>(backupRowLabel), static_cast<QWidget *>(backup),
                             static_cast<QWidget *>(restore), static_cast<QWidget *>(lines[2]),
                             static_cast<QWidget *>(lines[3]) })
        widget->hide();
}

// The expanding spacer takes the spare width and keeps the widgets to the left. The row is
// returned without a parent, so the caller has to add it to a layout.
QHBoxLayout *ImportExportForm::mountRow(QWidget *disks, QWidget *codecs, int spacerWidth) const
{
    auto *row = new QHBoxLayout;
    row->addWidget(mountLabel);
    row->addWidget(disks);
    row->addWidget(codecLabel);
    row->addWidget(codecs);
    row->addSpacerItem(new QSpacerItem(spacerWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

void ImportExportForm::layOutLandscape(QGridLayout *grid, int updateRow, const QList<QWidget *> &updateExtras) const
{
    // Each row with its rule under it.
    const QList<QWidget *> rows[4] = {
        QList<QWidget *> { updateLabel, plcProgram, project } + updateExtras,
        { exportLabel, record, systemLog, recipeExport, screenshot },
        { importLabel, recipeImport, logo },
        { backupRowLabel, backup, restore },
    };
    // Widgets and rules alternate: with updateRow 3 the widgets are in rows 3, 5, 7 and 9 and the
    // rules in 4, 6, 8 and 10. The rules span five columns, which leaves two for extras in the
    // update row.
    for (int i = 0; i < 4; ++i) {
        const int row = updateRow + 2 * i;
        for (int column = 0; column < rows[i].size(); ++column)
            grid->addWidget(rows[i].at(column), row, column);
        grid->addWidget(lines[i], row + 1, 0, 1, 5);
    }
}

// Cell i starts at column span * i: with a span of 2, three cells start at 0, 2 and 4. A null cell
// keeps its columns, so those after it do not move up.
void ImportExportForm::addUprightRow(QGridLayout *grid, int row, const QList<QWidget *> &cells, int span)
{
    for (int i = 0; i < cells.size(); ++i) {
        if (cells.at(i))
            grid->addWidget(cells.at(i), row, span * i, 1, span);
    }
}

// Fills five rows from ruleRow on: with ruleRow 8 the import row is 9, the backup row 11 and the
// last rule 12. lines[0] is not placed here.
void ImportExportForm::layOutUprightTail(QGridLayout *grid, int ruleRow, int span, int width) const
{
    grid->addWidget(lines[1], ruleRow, 0, 1, width);
    addUprightRow(grid, ruleRow + 1, { importLabel, recipeImport, logo }, span);
    grid->addWidget(lines[2], ruleRow + 2, 0, 1, width);
    addUprightRow(grid, ruleRow + 3, { backupRowLabel, backup, restore }, span);
    grid->addWidget(lines[3], ruleRow + 4, 0, 1, width);
}
