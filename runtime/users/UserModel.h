#ifndef USERMODEL_H
#define USERMODEL_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSqlTableModel>
#include <QString>

#include <atomic>

class LogonDialog;
class SuperPwdDialog;

// The panel's users, groups and rights, the logged-on user, and the rule
// every operable item applies before it acts (checkAuthority). It is the
// editing model of the project table "Users" (default connection, manual
// submit) and keeps, beside it, the rights, groups and users loaded once
// from "authorizations", "groups" and "Users". It logs users on and off,
// drives the automatic logoff through the application's "logoutInterval",
// publishes the current user to the internal registers 9079/9099/9101, and
// owns the logon and super-password dialogs. GUI thread only, except the
// current user and group numbers, which script threads read.
//
// Passwords are kept only in their salted, hashed stored form (see
// PasswordDigest); a clear-text value of an older file is replaced, for every
// user at once, at the run's first logon. Column 2 never gives the stored form
// out: the edit role answers passwordPlaceholder(), which no editor accepts.
//
// The rights questions are virtual so that tests install fakes
// (installInstance).
class UserModel : public QSqlTableModel
{
    Q_OBJECT

public:
    enum Column { IdColumn, NameColumn, PasswordColumn, GroupColumn, LogoffColumn, CommentColumn, GradeColumn,
                  ChangeableColumn };
    static constexpr int kMaxUsers = 50;
    static constexpr int kMaxTextLength = 40;
    static constexpr int kPlcUserId = 10000;
    static constexpr int kNameRegister = 9079;
    static constexpr int kNameBytes = 40;
    static constexpr int kGroupRegister = 9099;
    static constexpr int kRightsRegister = 9101;

    ~UserModel() override;

    // The process-wide model: created and loaded on first use.
    static UserModel *instance();
    static void releaseInstance();
    // Makes `model` the process-wide one, owned from here on (tests install
    // their fakes so); the previous one is deleted.
    static void installInstance(UserModel *model);
    // What column 2 shows in the edit role in place of the stored password.
    static QString passwordPlaceholder();
    // The PBKDF2 iterations of the stored forms this run writes (checks use
    // each stored form's own count); tests lower it to keep their runs short.
    static void setDerivationCost(int iterations);
    static int derivationCost();

    // Whether the current group holds the right `authorizationId`. With
    // `askLogon` a refused right offers the logon dialog (or, after a group
    // logon, says the right is missing); a logon made there does not grant
    // this call: the operator repeats the action.
    virtual bool checkAuthority(int authorizationId, bool askLogon);
    // The logged-on user's name; empty while nobody is logged on.
    virtual QString currentUserName() const;
    // Makes `groupId` current (the user stays) with its automatic logoff
    // after `setTime` minutes.
    virtual void logonGroup(int groupId, int setTime);
    virtual int currentGroupNumber() const { return m_currentGroup.load(); }
    int currentGroupId() const { return currentGroupNumber(); }
    virtual void retranslateDialogs();

    int currentUserId() const { return m_currentUser.load(); }
    int currentUserGroup() const;
    quint32 currentAuthorizations() const;
    int currentUserGrade() const;
    int userGrade(int userId) const;
    bool passwdChangeable(int userId) const;
    bool hasUserManagementRight(int userId) const;
    bool currentHasUserManagementRight() const;
    bool userInGroup2(int userId) const;
    QList<int> groupIds() const { return m_groupList; }
    int userIdOf(const QString &name) const;
    QMap<int, QString> userNames() const;
    QString groupDisplayName(int group) const;
    // Whether the password stored for `name` is digits only (the keypad hint).
    bool isDigitsOnlyPassword(const QString &name) const;
    // The password every restored or added user gets: runtime.ini
    // "DefaultUserPassword", documented default "583920".
    static QString defaultPassword();

    // A user whose password is still the shared default is refused with an
    // operation record; `defaultPasswordUser` then names them, so that the
    // logon dialog can have a new password given first.
    bool logonUser(const QString &name, const QString &password, int *defaultPasswordUser = nullptr);
    // Whether `userId`'s password is still the default one (an added or
    // restored user's).
    bool hasDefaultPassword(int userId);
    // True, with an operation record, when `userId` may not log on yet
    // because the password is still the default one.
    bool refusedForDefaultPassword(int userId);
    // The first step of a logon with the default password: `password` (not
    // empty, not the default, at most kMaxTextLength) replaces it. Only for
    // a user still on the default, so no right is asked.
    bool replaceDefaultPassword(int userId, const QString &password);
    // Logs the user on without a password (a reader that identified them).
    bool logonUserId(int userId);
    // The users whose password is `password` (a reader's card data), at most
    // `limit` of them.
    QList<int> usersWithPassword(const QString &password, int limit);
    void logoffCurrentUser();
    int showLogonDialog(int authorizationId);
    // Opens the super-password dialog; on the right super password every
    // user's password becomes the default one.
    void restoreDefaultPassword(const QString &superPassword);
    bool changePassword(const QString &name, const QString &password, bool *found);
    bool setPassword(const QString &name, const QString &password);
    bool addUser();
    bool removeUser(const QString &name);
    bool removeUserAt(int row);
    void reloadUsers();
    void setCustomLogonDialog(bool on) { m_customLogonDialog = on; }
    bool customLogonDialog() const { return m_customLogonDialog; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void userChanged();
    void logon();
    void logoff();
    void signal_popUpCustomDialog();

public slots:
    void slot_logOff();

protected:
    UserModel();

private:
    struct User
    {
        QString name;
        QString password; // stored form (clear text only until the first logon)
        int group = 0;
        int logoffMinutes = 0;
        int grade = 0;
        bool changeable = false;
    };

    void loadUsers();
    void applyLogon(int minutes);
    void publishCurrentUser();
    void record(const QString &text);
    bool hashClearPasswords();
    int userIdByPassword(const QString &password) const;
    QList<int> matchPassword(const QString &password, int limit) const;
    QString storedForm(const QString &password) const;
    const QString &defaultStoredForm();
    bool runUpdate(const QString &statement, const QVariant &value, int userId);
    int rowOfUser(int userId) const;
    bool rightOfGroup(int group, int rightNumber) const;
    void refreshViews();

    QHash<int, int> m_rightNumbers;   // authorization id -> right number
    QHash<int, quint32> m_groupMasks; // group id -> rights mask
    QList<int> m_groupList;
    QMap<int, User> m_users;
    QByteArray m_salt;
    QString m_defaultForm;     // the default password's stored form, derived once
    QString m_defaultPassword; // ... for this default password
    bool m_clearChecked = false;
    std::atomic<int> m_currentUser { 0 };
    std::atomic<int> m_currentGroup { 0 };
    bool m_groupLogon = false;
    bool m_customLogonDialog = false;
    QPointer<LogonDialog> m_logonDialog;
    QPointer<SuperPwdDialog> m_superDialog;
};

inline UserModel *userModel()
{
    return UserModel::instance();
}

#endif
