#ifndef PLC_HMI_DOWNLOADPAGE_H
#define PLC_HMI_DOWNLOADPAGE_H

#include "ImportExportForm.h"
#include "ImportExportPage.h"

class FileTransferConfigDlg;
class QGridLayout;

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

    QPushButton *plcProgramButton() const { return m_form.plcProgram; }
    QPushButton *projectButton() const { return m_form.project; }
    QPushButton *moreButton() const { return m_more; }
    QPushButton *recordButton() const { return m_form.record; }
    QPushButton *logoButton() const { return m_form.logo; }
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
    QList<QWidget *> moreRows() const;
    void layOutLandscape(QGridLayout *grid);
    void layOutUpright(QGridLayout *grid);

    const ImportExportForm m_form;
    QPushButton *m_more;
    // A window of its own, deleted with the page.
    FileTransferConfigDlg *m_transferDialog;
};

#endif
