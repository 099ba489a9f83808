#ifndef USERDIALOG_H
#define USERDIALOG_H

#include "QSSDialog.h"

class QGroupBox;
class QRegExpValidator;
class QSSComboBox;
class QSSLabel;
class QSSLineEdit;
class QSSPushButton;
class UserModel;

// The edit dialog of one user of the user editor: name, password (twice),
// group, automatic logoff and grade, each enabled by the rights of the
// logged-on user over the edited one; with the fingerprint reader switched on
// in runtime.ini, also the user's fingerprints. The password fields start
// with the model's placeholder, so an untouched password is not written.
class UserDialog : public QSSDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxFingerprints = 5;

    UserDialog(UserModel *model, QWidget *parent = nullptr);

    void loadUser(int row);
    void languageChange();

    QSSLineEdit *nameEdit() const { return m_nameEdit; }
    QSSLineEdit *passwordEdit() const { return m_passwordEdit; }
    QSSLineEdit *confirmEdit() const { return m_confirmEdit; }
    QSSComboBox *groupComboBox() const { return m_groupComboBox; }
    QSSLineEdit *logoutEdit() const { return m_logoutEdit; }
    QSSLineEdit *gradeEdit() const { return m_gradeEdit; }
    QSSPushButton *okButton() const { return m_okButton; }
    QSSLabel *tipsLabel() const { return m_tipsLabel; }
    QSSPushButton *addFingerprintButton() const { return m_addFingerprintButton; }
    QSSPushButton *deleteFingerprintButton() const { return m_deleteFingerprintButton; }
    QString gradePattern() const { return m_gradePattern; }
    const QRegExpValidator *gradeValidator() const { return m_gradeValidator; }

public slots:
    void slot_buttonOk();
    void slot_logoutTooltip();
    void slot_lineEditTooltip(const QString &text);
    void slot_addFingerprint();
    void slot_deleteFingerprint();
    void slot_FingerprintInfo(int type);

private:
    void applyEditRights();
    void setPasswordEnabled(bool on);
    void refreshFingerprints();
    QString countText() const;
    int editedUserId() const;
    // What becomes of the typed grade: refused (a tip says why, the dialog
    // stays), the stored one kept, or written.
    enum class GradeVerdict { Refused, Keep, Write };
    GradeVerdict checkGrade(int *grade) const;

    QSSLabel *m_labels[6];
    QSSLineEdit *m_nameEdit;
    QSSLineEdit *m_passwordEdit;
    QSSLineEdit *m_confirmEdit;
    QSSComboBox *m_groupComboBox;
    QSSLineEdit *m_logoutEdit;
    QSSPushButton *m_okButton;
    QSSPushButton *m_cancelButton;
    QSSLineEdit *m_gradeEdit;
    QRegExpValidator *m_gradeValidator;
    UserModel *m_model;
    QGroupBox *m_fingerprintBox = nullptr;
    QSSLabel *m_tipsLabel = nullptr;
    QSSPushButton *m_addFingerprintButton = nullptr;
    QSSPushButton *m_deleteFingerprintButton = nullptr;
    int m_editedRow = -1;
    int m_fingerprintCount = 0;
    QString m_gradePattern;
    bool m_fingerprintEnabled = false;
};

#endif
