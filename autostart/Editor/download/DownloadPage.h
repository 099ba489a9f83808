#ifndef DOWNLOADPAGE_H
#define DOWNLOADPAGE_H

#include "ImportExportForm.h"
#include "ImportExportPage.h"

class BaseDriver;
class FileFilterDialog;
class FileTransferConfigDlg;
class IpAddrDialog;
class PlcFileUploadDlg;
class QLabel;
class QLineEdit;

// Page 6 of the settings panel, import and export: a disk and its tree, the
// CSV codec, the controller link's selectors, and the actions in three rows
// (update, export, import), laid out for a landscape or an upright panel.
// The controller transfers are in DownloadPagePlc.cpp: "Download" and
// "Upload" to and from the networked controllers (BX300 user files, G5M
// programs). The serial program download ("PLC Pro.") and the BRISK line
// are not in this build: their actions say so.
class DownloadPage : public ImportExportPage
{
    Q_OBJECT

public:
    // 1: the Ethernet controller port's arrangement (the IP field in place of
    // the line selector), which only the controller transfers use.
    enum DownloadType_e { NormalLayout = 0, EthernetLayout = 1 };

    explicit DownloadPage(QWidget *panel);
    ~DownloadPage() override;

    QPushButton *recordButton() const { return m_form.record; }
    QPushButton *projectButton() const { return m_form.project; }
    QPushButton *recipeExportButton() const { return m_form.recipeExport; }
    QPushButton *plcProgramButton() const { return m_form.plcProgram; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *uploadButton() const { return m_upload; }
    QPushButton *recipeImportButton() const { return m_form.recipeImport; }
    QPushButton *logoButton() const { return m_form.logo; }
    QPushButton *systemLogButton() const { return m_form.systemLog; }
    QPushButton *screenshotButton() const { return m_form.screenshot; }
    FileFilterDialog *quickUpdateList() const { return m_quickUpdateList; }
    QComboBox *portSelector() const { return m_portSelector; }
    QComboBox *interfaceSelector() const { return m_interfaceSelector; }
    QComboBox *deviceTypeSelector() const { return m_deviceTypeSelector; }
    QComboBox *baudSelector() const { return m_baudSelector; }
    QLineEdit *plcIpEdit() const { return m_plcIpEdit; }
    FileTransferConfigDlg *transferDialog() const { return m_transferDialog; }
    IpAddrDialog *ipDialog() const { return m_ipDialog; }
    QString lastControllerIp() const { return m_lastControllerIp; }
    PlcFileUploadDlg *uploadDialog() const { return m_uploadDialog; }

public slots:
    void slot_setLayout(int type);
    void slot_setLayout() { slot_setLayout(NormalLayout); }
    void slot_restoreApp() {}
    void slot_backupApp() {}
    void slot_comChanged(int index);
    void slot_btnDownload();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void runAction(int code, const QString &file, const QString &folder) override;
    int uploadCode() const override;

private:
    // DownloadPagePlc.cpp
    void setupPlcUi();
    void downloadPlcProgram(const QString &file);
    void downloadPlcProgramOverEthernet(const QString &file);
    // The older series' download engine on an open link: the ASCII driver on
    // a COM port, the byte-form driver over Ethernet.
    bool runSerialDownload(BaseDriver *link, const QString &file, bool network);
    void retranslatePlcUi();
    // G5M (13, 14) and BRISK (15, 16) transfers.
    void transferWithG5m(int code, const QString &file, const QString &folder);
    void downloadToBx300(const QString &file);
    void uploadFromBx300(const QString &folder);

    void setupUi();
    void retranslateUi();
    void layOutLandscape(class QGridLayout *grid);
    void layOutUpright(class QGridLayout *grid);

    const ImportExportForm m_form;
    QPushButton *m_download;
    QPushButton *m_upload;
    FileFilterDialog *m_quickUpdateList;
    QLabel *m_portLabel;
    QLabel *m_deviceTypeLabel;
    QLabel *m_baudLabel;
    QComboBox *m_portSelector;
    QComboBox *m_interfaceSelector;
    QComboBox *m_deviceTypeSelector;
    QComboBox *m_baudSelector;
    QLineEdit *m_plcIpEdit;
    // Windows of their own, deleted with the page.
    FileTransferConfigDlg *m_transferDialog;
    IpAddrDialog *m_ipDialog;
    QString m_lastControllerIp;
    QString m_lastUploadFileName;
    // Made on first use, kept with the page.
    PlcFileUploadDlg *m_uploadDialog = nullptr;
};

#endif
