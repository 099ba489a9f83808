#ifndef USERMODEL_H
#define USERMODEL_H

#include <QObject>
#include <QString>

// Stand-in for the user model until users and rights are built: nobody is
// logged on, so no right is held.
class UserModel : public QObject
{
    Q_OBJECT

public:
    // The process-wide model (created on first use) and its release (the
    // main window's destructor).
    static UserModel *instance();
    static void releaseInstance();

    // Whether the current user holds the right; with nobody logged on, never.
    bool checkAuthority(int authorizationId, bool askLogon);
    // The logged-on user's name; empty while nobody is logged on.
    QString currentUserName() const { return QString(); }
    void setCustomLogonDialog(bool on) { m_customLogonDialog = on; }
    bool customLogonDialog() const { return m_customLogonDialog; }

signals:
    void logon();
    void logoff();
    void userChanged();
    void signal_popUpCustomDialog();

private:
    UserModel() = default;

    bool m_customLogonDialog = false;
};

inline UserModel *userModel()
{
    return UserModel::instance();
}

#endif
