#ifndef PLCFILEUPLOADDLG_H
#define PLCFILEUPLOADDLG_H

#include <QtWidgets/QDialog>

class IpLineEdit;
class QFrame;
class MyMessageDlg;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

// The BX300 upload dialog: the controller's address and the name of a file
// of its user-file folder, fetched into the chosen folder of the disk. An
// existing file there is replaced only after Yes, and only once the whole
// file came.
class PlcFileUploadDlg : public QDialog
{
    Q_OBJECT

public:
    PlcFileUploadDlg(const QString &saveDir, const QString &ipAddress, QWidget *parent = nullptr);
    ~PlcFileUploadDlg() override;

    void setSaveDir(const QString &saveDir) { m_saveDir = saveDir; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    void setIpAddress(const QString &ip) { m_ipAddress = ip; }
    // The texts, and the remembered name and address into the fields (an
    // address only when it has a ".").
    void retranslateUi(QWidget *dialog);

    QString fileName() const { return m_fileName; }
    QString ipAddress() const { return m_ipAddress; }
    IpLineEdit *ipEdit() const { return m_ipEdit; }
    QTextEdit *fileNameEdit() const { return m_fileNameEdit; }
    QPushButton *okButton() const { return m_ok; }
    MyMessageDlg *messageBox() const { return m_messageBox; }

public slots:
    void slot_actionBtnOkClicked();
    void slot_upFileFromPLC();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString target() const;

    QString m_saveDir;
    QString m_fileName;
    QString m_ipAddress;
    MyMessageDlg *m_messageBox;
    QFrame *m_background;
    QLabel *m_ipLabel;
    IpLineEdit *m_ipEdit;
    QLabel *m_fileNameLabel;
    QTextEdit *m_fileNameEdit;
    QProgressBar *m_progressBar;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

#endif
