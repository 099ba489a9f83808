#ifndef USERMODEL_H
#define USERMODEL_H

#include <QObject>
#include <QString>

#include <atomic>

// The users, groups and rights of the panel, and the rule every operable
// item applies before it acts (checkAuthority). Until users are built this is
// the stand-in: nobody is logged on, so no right is held and no logon dialog
// exists. The rights questions are virtual so that the real model (and the
// tests' fakes) answer them in place of this one.
class UserModel : public QObject
{
    Q_OBJECT

public:
    ~UserModel() override;

    // The process-wide model (created on first use) and its release (the
    // main window's destructor).
    static UserModel *instance();
    static void releaseInstance();
    // Makes `model` the process-wide one, owned from here on (tests install
    // their fakes so); the previous one is deleted.
    static void installInstance(UserModel *model);

    // Whether the current user's group holds the right `authorizationId`.
    // With `askLogon` a refused right offers the logon dialog and the answer
    // is given again after it. With nobody logged on (the stand-in), never.
    virtual bool checkAuthority(int authorizationId, bool askLogon);
    // The logged-on user's name; empty while nobody is logged on.
    virtual QString currentUserName() const;
    // Makes the group the current one (without a user) when it is not, with
    // its automatic logoff after `setTime` minutes; the stand-in keeps the
    // number and reports the logon.
    virtual void logonGroup(int groupId, int setTime);
    // The logged-on group's number; 0 when none.
    virtual int currentGroupNumber() const { return m_currentGroup; }
    // Puts the logon and user dialogs into the language in use (none yet).
    virtual void retranslateDialogs() {}
    void setCustomLogonDialog(bool on) { m_customLogonDialog = on; }
    bool customLogonDialog() const { return m_customLogonDialog; }

signals:
    void logon();
    void logoff();
    void userChanged();
    void signal_popUpCustomDialog();

protected:
    UserModel() = default;

private:
    bool m_customLogonDialog = false;
    std::atomic<int> m_currentGroup { 0 };
};

inline UserModel *userModel()
{
    return UserModel::instance();
}

#endif
