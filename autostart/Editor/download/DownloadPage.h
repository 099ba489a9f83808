#ifndef DOWNLOADPAGE_H
#define DOWNLOADPAGE_H

#include "ImportExportPage.h"

class FileFilterDialog;
class QFrame;
class QLabel;

// Page 6 of the settings panel, import and export: a disk and its tree, the
// CSV codec, and the actions in three rows (update, export, import), laid
// out for a landscape or an upright panel. The controller transfers ("PLC
// Pro.", "Download", "Upload" and their selectors) are not in this build:
// their buttons stay disabled and say so.
class DownloadPage : public ImportExportPage
{
    Q_OBJECT

public:
    // 1: the Ethernet controller port's arrangement (the IP field in place of
    // the line selector), which only the controller transfers use.
    enum DownloadType_e { NormalLayout = 0, EthernetLayout = 1 };

    explicit DownloadPage(QWidget *panel);
    ~DownloadPage() override;

    QPushButton *recordButton() const { return m_record; }
    QPushButton *projectButton() const { return m_project; }
    QPushButton *recipeExportButton() const { return m_recipeExport; }
    QPushButton *plcProgramButton() const { return m_plcProgram; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *uploadButton() const { return m_upload; }
    QPushButton *recipeImportButton() const { return m_recipeImport; }
    QPushButton *logoButton() const { return m_logo; }
    QPushButton *systemLogButton() const { return m_systemLog; }
    QPushButton *screenshotButton() const { return m_screenshot; }
    FileFilterDialog *quickUpdateList() const { return m_quickUpdateList; }

public slots:
    void slot_setLayout(int type);
    void slot_setLayout() { slot_setLayout(NormalLayout); }
    void slot_restoreApp() {}
    void slot_backupApp() {}

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setupUi();
    void retranslateUi();
    QPushButton *makeButton(const char *objectName);
    void layOutLandscape(class QGridLayout *grid);
    void layOutUpright(class QGridLayout *grid);

    QPushButton *m_record;
    QPushButton *m_project;
    QPushButton *m_recipeExport;
    QPushButton *m_plcProgram;
    QPushButton *m_download;
    QPushButton *m_upload;
    QPushButton *m_recipeImport;
    QPushButton *m_logo;
    QPushButton *m_systemLog;
    QPushButton *m_screenshot;
    QPushButton *m_restore;
    QPushButton *m_backup;
    QLabel *m_mountLabel;
    QLabel *m_codecLabel;
    QLabel *m_importLabel;
    QLabel *m_exportLabel;
    QLabel *m_updateLabel;
    QLabel *m_backupRowLabel;
    QFrame *m_lines[4];
    FileFilterDialog *m_quickUpdateList;
};

#endif
