#ifndef SECURITYPAGE_H
#define SECURITYPAGE_H

#include <QWidget>

#include <functional>

class PasswordLineEdit;
class QButtonGroup;
class QLabel;
class QPushButton;

// The settings panel's passwords: the panel's own ("Local") and the three
// the update server asks the PC tool for. The old password is checked and
// the new one stored only as a digest (RuntimeSettings); an empty new
// password is asked for first. After a change the update server reads its
// transfer passwords anew (the hook the program sets).
class SecurityPage : public QWidget
{
    Q_OBJECT

public:
    enum Kind { Local = 0, Upload = 1, Download = 2, UploadHistory = 3 };

    explicit SecurityPage(QWidget *parent = nullptr);

    // Called after every stored change; unset, nothing is told.
    static void setTransferPasswordsReload(const std::function<void()> &reload);
    static const char *settingKey(int kind);
    // The panel's own password is still the built-in one: every way out of
    // the settings leads back to this page until it is changed.
    static bool localPasswordIsBuiltIn();

    int passwordKind() const { return m_passwordKind; }
    PasswordLineEdit *oldEdit() const { return m_oldEdit; }
    PasswordLineEdit *newEdit() const { return m_newEdit; }
    PasswordLineEdit *confirmEdit() const { return m_confirmEdit; }
    QPushButton *applyButton() const { return m_applyButton; }
    QButtonGroup *tabs() const { return m_tabs; }
    // Says, while the built-in password holds, why the page cannot be left.
    QLabel *firstUseNote() const { return m_firstUseNote; }
    // The last notice shown (refusal or success).
    QString notice() const { return m_notice; }

signals:
    void goback();

public slots:
    void slot_changePWBtnClicked(int kind);
    void slot_applyBtnClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeFirstUseNote();
    void retranslateUi();
    void tell(const QString &text);
    bool emptyPasswordConfirmed();

    int m_passwordKind = Local;
    QButtonGroup *m_tabs;
    QLabel *m_firstUseNote;
    QLabel *m_oldLabel;
    QLabel *m_newLabel;
    QLabel *m_confirmLabel;
    PasswordLineEdit *m_oldEdit;
    PasswordLineEdit *m_newEdit;
    PasswordLineEdit *m_confirmEdit;
    QPushButton *m_applyButton;
    QString m_notice;
};

#endif
