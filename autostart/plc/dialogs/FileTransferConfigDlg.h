#ifndef FILETRANSFERCONFIGDLG_H
#define FILETRANSFERCONFIGDLG_H

#include <QtWidgets/QDialog>

class IpLineEdit;
class QFrame;
class QLabel;
class QPushButton;
class QSSLineEdit;

// The connection dialog of a network PLC transfer: the controller's IP
// address and, for an upload, the file name and the controller's password.
class FileTransferConfigDlg : public QDialog
{
    Q_OBJECT

public:
    explicit FileTransferConfigDlg(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Hides (a download) or shows (an upload) the file name and password rows.
    void setFileFieldsHidden(bool hidden);
    // A nonzero `ipOnly` sets only the address's label, zero every label.
    void retranslateUi(int ipOnly);
    QString ipText() const;
    void setIpText(const QString &ip);
    QString fileNameText() const;
    QString passwordText() const;

    IpLineEdit *ipEdit() const { return m_ip; }
    QSSLineEdit *fileNameEdit() const { return m_fileName; }
    QSSLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QFrame *m_background;
    QLabel *m_ipLabel;
    IpLineEdit *m_ip;
    QLabel *m_fileNameLabel;
    QSSLineEdit *m_fileName;
    QLabel *m_passwordLabel;
    QSSLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

#endif
