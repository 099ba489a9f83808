#ifndef IMPORTEXPORTFORM_H
#define IMPORTEXPORTFORM_H

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSize>
#include <QtCore/QString>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The widgets both import and export pages show, in the manner of a Designer
// form: the update, export and import buttons, the hidden backup row, the
// row labels and rules, made on the page, translated and put in the rows the
// pages share. A page adds its own buttons to the update row and lays out
// what lies above it.
class ImportExportForm
{
public:
    // Buttons at least `buttonSize` (unscaled) big; the texts translated in
    // the page's own context (`translationContext`).
    ImportExportForm(QWidget *page, const QSize &buttonSize, const char *translationContext);

    // Whether the panel stands in landscape (turned 0 or 180 degrees).
    static bool landscape();

    // A button of the page, as big as the form's.
    QPushButton *makeButton(const char *objectName) const;
    // The form's action buttons, each with its code (ImportExportPage::Action);
    // "PLC Pro." with `plcProgramCode`.
    QList<QPair<QPushButton *, int>> actions(int plcProgramCode) const;
    // The page's title and the form's texts.
    void retranslate() const;
    // The backup row is not offered: hidden with its rules.
    void hideBackupRow() const;

    // The disk and codec row above the tree.
    QHBoxLayout *mountRow(QWidget *disks, QWidget *codecs, int spacerWidth) const;
    // Landscape, five columns: the update row at `updateRow` (its label,
    // "PLC Pro.", "HMI Pro.", then `updateExtras`), the rows below it.
    void layOutLandscape(QGridLayout *grid, int updateRow, const QList<QWidget *> &updateExtras) const;
    // Upright: a row of cells `span` columns wide each (a null cell stays empty).
    static void addUprightRow(QGridLayout *grid, int row, const QList<QWidget *> &cells, int span);
    // Upright, from the rule under the export rows at `ruleRow` down; the
    // rules `width` columns wide.
    void layOutUprightTail(QGridLayout *grid, int ruleRow, int span, int width) const;

    QPushButton *record;
    QPushButton *project;
    QPushButton *recipeExport;
    QPushButton *plcProgram;
    QPushButton *recipeImport;
    QPushButton *logo;
    QPushButton *systemLog;
    QPushButton *screenshot;
    QPushButton *restore;
    QPushButton *backup;
    QLabel *mountLabel;
    QLabel *codecLabel;
    QLabel *importLabel;
    QLabel *exportLabel;
    QLabel *updateLabel;
    QLabel *backupRowLabel;
    QFrame *lines[4];

private:
    QString text(const char *source) const;

    QWidget *m_page;
    QSize m_buttonSize;
    const char *m_context;
};

#endif
