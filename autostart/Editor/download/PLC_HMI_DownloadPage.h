#ifndef PLC_HMI_DOWNLOADPAGE_H
#define PLC_HMI_DOWNLOADPAGE_H

#include "ImportExportPage.h"

class FileTransferConfigDlg;
class QFrame;
class QGridLayout;
class QLabel;

// The import and export page of the panels with a built-in controller: the
// shared page core without the serial controller link. "PLC Pro." sends a
// program to the controller over the network, its address preset to the
// panel's own controller; "More" shows or hides the export and import rows.
class PLC_HMI_DownloadPage : public ImportExportPage
{
    Q_OBJECT

public:
    explicit PLC_HMI_DownloadPage(QWidget *panel);
    ~PLC_HMI_DownloadPage() override;

    QPushButton *plcProgramButton() const { return m_plcProgram; }
    QPushButton *projectButton() const { return m_project; }
    QPushButton *moreButton() const { return m_more; }
    QPushButton *recordButton() const { return m_record; }
    QPushButton *logoButton() const { return m_logo; }
    FileTransferConfigDlg *transferDialog() const { return m_transferDialog; }
    // Whether the export and import rows show.
    bool showsMore() const;

public slots:
    void slot_setLayout();
    void slot_MoreApp();
    void slot_restoreApp() {}
    void slot_backupApp() {}

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void runAction(int code, const QString &file, const QString &folder) override;

private:
    void setupUi();
    void retranslateUi();
    QPushButton *makeButton(const char *objectName);
    QList<QWidget *> moreRows() const;
    void layOutLandscape(QGridLayout *grid);
    void layOutUpright(QGridLayout *grid);

    QPushButton *m_record;
    QPushButton *m_project;
    QPushButton *m_recipeExport;
    QPushButton *m_plcProgram;
    QPushButton *m_more;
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
    // A window of its own, deleted with the page.
    FileTransferConfigDlg *m_transferDialog;
};

#endif
