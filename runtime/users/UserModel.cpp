/*
 * Keeps the users, groups and rights of the project's database in memory, answers who is logged on
 * and what they may do, and edits the Users table through the Qt table model. loadUsers fills the
 * maps that logon, right checks and display read; edits write the table and bring the maps into
 * line. The logged-on state is a user id and a group number, zero for none. A logon or logoff
 * passes it on through signals, the application's logoutInterval property and internal registers.
 * New password digests share one salt, so a single derivation can be compared with many users.
 */
#include "UserModel.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "LogerFactory.h"
#include "LogonDialog.h"
#include "OperationRecordThread.h"
#include "PasswordDigest.h"
#include "QSSMessageBox.h"
#include "RegAddr.h"
#include "ShortVersionInfo.h"
#include "SuperPwdDialog.h"
#include "UserView.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QMenu>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextCodec>
#include <QtDebug>

namespace {

// The model is owned here: releaseInstance and installInstance delete it, and the destructor
// resets the pointer if the model is deleted elsewhere.
UserModel *g_model = nullptr;
// Iteration count for new digests. A stored digest with another count is still checked, but needs
// a derivation of its own instead of a plain comparison.
int g_derivationCost = PasswordDigest::kIterations;

const QString kComponent = QStringLiteral("System Events");

void logLine(const QString &text)
{
    // The text goes in as an argument and not as the format, so a percent sign in a user name is
    // printed as it stands.
    LogerFactory::log(1, 1, "%s", text.toUtf8().constData());
}

QString runtimeIni()
{
    return HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini");
}

} // namespace

// ---- instance ---------------------------------------------------------------------------------

UserModel::UserModel()
    : QSqlTableModel(nullptr, QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false))
{
}

UserModel::~UserModel()
{
    // The dialogs are made with the main widget as parent and may have been deleted along with it;
    // the pointer is null then and delete does nothing.
    delete m_logonDialog.data();
    delete m_superDialog.data();
    if (g_model == this)
        g_model = nullptr;
}

UserModel *UserModel::instance()
{
    if (!g_model) {
        // The pointer is set before the loading starts, so a call of instance() from within it
        // gets this model and does not make a second one.
        g_model = new UserModel;
        g_model->loadUsers();
        g_model->setTable(QStringLiteral("Users"));
        g_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
        if (!g_model->select())
            qWarning().noquote() << "UserModel.cpp userModel:" << g_model->lastError().text();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The signal is looked up by name, so an application object without a logoff signal is
            // left unconnected instead of causing a connect warning.
            if (app->metaObject()->indexOfSignal("logoff()") >= 0)
                connect(app, SIGNAL(logoff()), g_model, SLOT(slot_logOff()));
        }
    }
    return g_model;
}

void UserModel::releaseInstance()
{
    delete g_model;
    g_model = nullptr;
}

void UserModel::installInstance(UserModel *model)
{
    // Without this return, installing the current model again would delete it and keep a dangling
    // pointer.
    if (model == g_model)
        return;
    delete g_model;
    g_model = model;
}

QString UserModel::passwordPlaceholder()
{
    // Asterisks: the password fields' validator accepts letters and digits only.
    return QStringLiteral("********");
}

void UserModel::setDerivationCost(int iterations)
{
    g_derivationCost = qMax(1, iterations);
}

int UserModel::derivationCost()
{
    return g_derivationCost;
}

QString UserModel::defaultPassword()
{
    // Read anew at each call, so the value can change while the program runs; defaultStoredForm
    // therefore remembers which password its digest was derived from.
    QSettings settings(runtimeIni(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(QStringLiteral("DefaultUserPassword"), QStringLiteral("583920")).toString();
}

// ---- loading ----------------------------------------------------------------------------------

void UserModel::loadUsers()
{
    // Loaded groups mark the tables as read, so methods can call this at their start without cost.
    // reloadUsers empties the maps to force a new read.
    if (!m_groupMasks.isEmpty())
        return;
    const QSqlDatabase db = database();
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("select id,number from authorizations where id > 0"))) {
        // Maps the id of an authorization to its right number, which is the position, counted from
        // 1, of its bit in a group's mask.
        while (query.next())
            m_rightNumbers.insert(query.value(0).toInt(), query.value(1).toInt());
    } else {
        qWarning().noquote() << "UserModel.cpp loadUsers:" << query.lastError().text();
    }
    if (query.exec(QStringLiteral("select id,authorizationsvalue,displayname from groups"))) {
        while (query.next()) {
            const int id = query.value(0).toInt();
            // Read as 64 bits and cut to 32, so a mask with all bits set arrives the same whether
            // it is stored as 4294967295 or as -1.
            m_groupMasks.insert(id, quint32(query.value(1).toLongLong()));
            m_groupList.append(id);
        }
    } else {
        qWarning().noquote() << "UserModel.cpp loadUsers:" << query.lastError().text();
    }
    // Projects below this version are asked for the first five columns only; grade and changeable
    // then keep the values a new User starts with.
    const bool full = HMIMetaInfo::projectVersion() >= VERSION_1_2_0_1;
    const QString users = full ? QStringLiteral("select id,name,password,groupnumber,logofftime, Comment, UserGrade, "
                                                "PasswdChangeable from Users")
                               : QStringLiteral("select id,name,password,groupnumber,logofftime from users");
    if (!query.exec(users)) {
        qWarning().noquote() << "UserModel.cpp loadUsers:" << query.lastError().text();
        return;
    }
    while (query.next()) {
        User user;
        user.name = query.value(1).toString();
        user.password = query.value(2).toString();
        user.group = query.value(3).toInt();
        user.logoffMinutes = query.value(4).toInt();
        if (full) {
            user.grade = query.value(6).toInt();
            user.changeable = query.value(7).toBool();
        }
        // The first digest found supplies the salt for all new ones. Only a table without digests
        // gets a fresh salt, below.
        if (m_salt.isEmpty() && PasswordDigest::isStoredForm(user.password))
            m_salt = PasswordDigest::saltOf(user.password);
        m_users.insert(query.value(0).toInt(), user);
    }
    if (m_salt.isEmpty())
        m_salt = PasswordDigest::newSalt();
}

void UserModel::reloadUsers()
{
    // Only the contents of the tables are dropped; the salt and the logged-on user and group stay
    // as they are.
    m_rightNumbers.clear();
    m_groupMasks.clear();
    m_groupList.clear();
    m_users.clear();
    loadUsers();
}

void UserModel::refreshViews()
{
    UserView::updateAllViews();
}

// ---- questions --------------------------------------------------------------------------------

bool UserModel::rightOfGroup(int group, int rightNumber) const
{
    // The check keeps the shift below between 0 and 31, since shifting a 32-bit value by 32 or
    // more is undefined.
    if (rightNumber < 1 || rightNumber > 32)
        return false;
    // Right 1 is bit 0: a mask of 5, binary 101, grants rights 1 and 3 but not 2. An unknown group
    // has mask 0 and so no right.
    return (m_groupMasks.value(group) >> (rightNumber - 1)) & 1u;
}

bool UserModel::checkAuthority(int authorizationId, bool askLogon)
{
    const int group = currentGroupNumber();
    // Group 0 means that nobody is logged on. An unknown authorization gives right number 0, which
    // rightOfGroup refuses.
    if (group != 0 && rightOfGroup(group, m_rightNumbers.value(authorizationId, 0)))
        return true;
    // The answer stays false even if the dialog opened here ends in a successful logon, so the
    // caller has to ask again. Under a group logon the operator gets a warning instead of the
    // dialog.
    if (askLogon && !m_groupLogon)
        showLogonDialog(authorizationId);
    // Silent questions (visibility passes, the dialog's own check) never open a box.
    if (askLogon && m_groupLogon) {
        QSSMessageBox box(QSSMessageBox::Warning, tr("User"), tr("User insufficient authority!"),
                          HMIMetaInfo::mainWidget());
        box.exec();
    }
    return false;
}

QString UserModel::currentUserName() const
{
    // With nobody logged on the id is 0, and the look-up returns an empty User and thus an empty
    // name.
    return m_users.value(currentUserId()).name;
}

int UserModel::currentUserGroup() const
{
    return m_users.value(currentUserId()).group;
}

quint32 UserModel::currentAuthorizations() const
{
    return m_groupMasks.value(currentGroupNumber(), 0);
}

int UserModel::currentUserGrade() const
{
    const int id = currentUserId();
    // -1 tells "nobody logged on" from a user whose grade is 0.
    return m_users.contains(id) ? m_users.value(id).grade : -1;
}

int UserModel::userGrade(int userId) const
{
    return m_users.value(userId).grade;
}

bool UserModel::passwdChangeable(int userId) const
{
    return m_users.value(userId).changeable;
}

bool UserModel::hasUserManagementRight(int userId) const
{
    // Bit 0 of the group's mask, right number 1, is the right to manage users.
    return m_groupMasks.value(m_users.value(userId).group) & 1u;
}

bool UserModel::currentHasUserManagementRight() const
{
    return currentAuthorizations() & 1u;
}

bool UserModel::userInGroup2(int userId) const
{
    return m_users.contains(userId) && m_users.value(userId).group == 2;
}

int UserModel::userIdOf(const QString &name) const
{
    for (auto it = m_users.cbegin(); it != m_users.cend(); ++it) {
        if (it->name == name)
            return it.key();
    }
    // 0 stands for "no such user", here as well as in logonUser and for the logged-on user.
    return 0;
}

QMap<int, QString> UserModel::userNames() const
{
    QMap<int, QString> names;
    for (auto it = m_users.cbegin(); it != m_users.cend(); ++it)
        names.insert(it.key(), it->name);
    return names;
}

QString UserModel::groupDisplayName(int group) const
{
    if (group == 0)
        return QString();
    const QByteArray key = QStringLiteral("%1_DisplayName").arg(group).toUtf8();
    const QString text = QCoreApplication::translate("UserModel", key.constData());
    // translate returns its key when there is no translation. Group 3 without one gives an empty
    // name, not "3_DisplayName".
    return text == QString::fromUtf8(key) ? QString() : text;
}

bool UserModel::isDigitsOnlyPassword(const QString &name) const
{
    const int id = userIdOf(name);
    return id != 0 && PasswordDigest::isDigitsOnly(m_users.value(id).password);
}

// ---- logon and logoff -------------------------------------------------------------------------

QString UserModel::storedForm(const QString &password) const
{
    return PasswordDigest::hash(password, m_salt, g_derivationCost);
}

// Derived once per default password: one salt serves the whole database.
const QString &UserModel::defaultStoredForm()
{
    const QString clearDefault = defaultPassword();
    if (m_defaultForm.isEmpty() || clearDefault != m_defaultPassword) {
        m_defaultPassword = clearDefault;
        m_defaultForm = storedForm(clearDefault);
    }
    return m_defaultForm;
}

bool UserModel::hashClearPasswords()
{
    QSqlDatabase db = database();
    // All digests are derived before the transaction opens, and m_users is changed only after the
    // commit. If one update fails, the rollback leaves the table as it was, and the map still
    // agrees with it.
    QHash<int, QString> hashed;
    for (auto it = m_users.cbegin(); it != m_users.cend(); ++it) {
        if (!PasswordDigest::isStoredForm(it->password))
            hashed.insert(it.key(), storedForm(it->password));
    }
    if (hashed.isEmpty())
        return true;
    if (!db.transaction()) {
        qWarning().noquote() << "UserModel.cpp hashClearPasswords:" << db.lastError().text();
        return false;
    }
    QSqlQuery update(db);
    update.prepare(QStringLiteral("update Users set Password=? where Id=?"));
    for (auto it = hashed.cbegin(); it != hashed.cend(); ++it) {
        update.addBindValue(it.value());
        update.addBindValue(it.key());
        if (!update.exec()) {
            qWarning().noquote() << "UserModel.cpp hashClearPasswords:" << update.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        qWarning().noquote() << "UserModel.cpp hashClearPasswords:" << db.lastError().text();
        return false;
    }
    for (auto it = hashed.cbegin(); it != hashed.cend(); ++it)
        m_users[it.key()].password = it.value();
    select(); // the model's rows read the stored forms from here on
    return true;
}

int UserModel::userIdByPassword(const QString &password) const
{
    // A limit of 1 ends the search at the first match; usersWithPassword leaves the limit to its
    // caller.
    const QList<int> ids = matchPassword(password, 1);
    return ids.isEmpty() ? 0 : ids.first();
}

QList<int> UserModel::matchPassword(const QString &password, int limit) const
{
    // One derivation for every password stored under the database's salt.
    const QString candidate = storedForm(password);
    const QByteArray bytes = candidate.toLatin1();
    QList<int> ids;
    for (auto it = m_users.cbegin(); it != m_users.cend() && ids.size() < limit; ++it) {
        const QString &stored = it->password;
        // Two digests can be compared as text only if salt and iteration count agree. Other
        // entries go to verify, which works from the stored entry's own values.
        const bool sameSalt = PasswordDigest::saltOf(stored) == m_salt
                              && PasswordDigest::iterationsOf(stored) == g_derivationCost;
        if (sameSalt ? PasswordDigest::equalConstantTime(stored.toLatin1(), bytes)
                     : PasswordDigest::verify(password, stored))
            ids.append(it.key());
    }
    return ids;
}

QList<int> UserModel::usersWithPassword(const QString &password, int limit)
{
    loadUsers();
    if (password.isEmpty())
        return {};
    if (!m_clearChecked) {
        // Set before the attempt, so that a conversion that failed is not repeated at each logon.
        m_clearChecked = true;
        hashClearPasswords();
    }
    return matchPassword(password, limit);
}

bool UserModel::logonUser(const QString &name, const QString &password, int *defaultPasswordUser)
{
    loadUsers();
    // Even a refused attempt ends the group logon, after which checkAuthority offers the logon
    // dialog again.
    m_groupLogon = false;
    // An empty password starts no logon. The call then succeeds only if the named user is already
    // the one logged on.
    if (password.isEmpty())
        return !name.isEmpty() && currentUserId() != 0 && name == currentUserName();
    if (!m_clearChecked) {
        m_clearChecked = true;
        hashClearPasswords();
    }
    // Without a name the password selects the user and is thereby proved; with a name it still has
    // to be verified below.
    const int id = name.isEmpty() ? userIdByPassword(password) : userIdOf(name);
    if (id == 0)
        return false;
    if (!name.isEmpty() && !PasswordDigest::verify(password, m_users.value(id).password))
        return false;
    // Comes after the password check, so only somebody who gave the right password is told that it
    // is the default one. The id returned is the one the logon dialog needs for
    // replaceDefaultPassword.
    if (refusedForDefaultPassword(id)) {
        if (defaultPasswordUser)
            *defaultPasswordUser = id;
        return false;
    }
    if (id == currentUserId())
        return true;
    return logonUserId(id);
}

// The default password is the same on every panel and printed in the manual:
// a user still on it is anybody's account until a password of their own is set.
bool UserModel::hasDefaultPassword(int userId)
{
    loadUsers();
    const QString stored = m_users.value(userId).password;
    if (stored.isEmpty())
        return false;
    if (!PasswordDigest::isStoredForm(stored))
        return stored == defaultPassword();
    // With the current salt and count the cached digest of the default password can be compared
    // directly, which spares a derivation at each logon.
    if (PasswordDigest::saltOf(stored) == m_salt && PasswordDigest::iterationsOf(stored) == g_derivationCost)
        return PasswordDigest::equalConstantTime(stored.toLatin1(), defaultStoredForm().toLatin1());
    return PasswordDigest::verify(defaultPassword(), stored);
}

bool UserModel::refusedForDefaultPassword(int userId)
{
    if (!hasDefaultPassword(userId))
        return false;
    // The record carries the name of the user logged on at the moment, so the refused user has to
    // be named in the text.
    record(tr("User '%1' must replace the default password before logging in").arg(m_users.value(userId).name));
    return true;
}

bool UserModel::replaceDefaultPassword(int userId, const QString &password)
{
    // The user must still be on the default password, so this path cannot overwrite a password
    // that somebody has chosen. It works without a logged-on user.
    if (password.isEmpty() || password.size() > kMaxTextLength || password == defaultPassword()
        || !hasDefaultPassword(userId))
        return false;
    const int row = rowOfUser(userId);
    return row >= 0 && setData(index(row, PasswordColumn), password);
}

bool UserModel::logonUserId(int userId)
{
    // No password is checked here; that is the caller's part, as in logonUser.
    loadUsers();
    if (!m_users.contains(userId))
        return false;
    m_groupLogon = false;
    // A user who is already on gets no second record and no repeated signals.
    if (userId == currentUserId())
        return true;
    const User &user = m_users[userId];
    const int group = user.group;
    // Both values are set before the record and the signals, because record and whoever reacts to
    // the signals read the current user from them.
    m_currentUser.store(userId);
    m_currentGroup.store(group);
    record(tr("User '%1' in '%2' has logged in").arg(user.name, groupDisplayName(group)));
    refreshViews();
    applyLogon(0);
    logLine(QStringLiteral("'%1' has log on").arg(user.name));
    return true;
}

void UserModel::logonGroup(int groupId, int setTime)
{
    loadUsers();
    if (groupId == currentGroupNumber())
        return;
    m_currentGroup.store(groupId);
    applyLogon(setTime);
    // From here on checkAuthority warns instead of offering the logon dialog, until a user logs on
    // or the logoff clears the flag.
    m_groupLogon = true;
}

void UserModel::applyLogon(int minutes)
{
    emit userChanged();
    emit logon();
    // The interval is in milliseconds, so 5 minutes become 300000. A time given by the caller goes
    // before the user's own; with neither, -1 remains, the value that logoff sets too.
    int interval = -1;
    if (minutes >= 1)
        interval = minutes * 60000;
    else if (const int own = m_users.value(currentUserId()).logoffMinutes)
        interval = own * 60000;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty("logoutInterval", interval);
    publishCurrentUser();
}

void UserModel::logoffCurrentUser()
{
    slot_logOff();
}

void UserModel::slot_logOff()
{
    // With nobody on, a further logoff leaves no record and emits no signals.
    if (currentGroupNumber() == 0 && currentUserId() == 0)
        return;
    // The name is fetched and the record written while the user is still on, since both read the
    // state that is cleared further down.
    const QString name = currentUserName();
    record(tr("User '%1' in '%2' has logged off").arg(name, groupDisplayName(currentGroupNumber())));
    // Both signals go out before the state is cleared, so directly connected slots still see the
    // user who is leaving.
    emit userChanged();
    emit logoff();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty("logoutInterval", -1);
    if (m_logonDialog && m_logonDialog->isVisible())
        m_logonDialog->hide();
    // Open menus and combo lists are windows of their own and would stay on screen after the
    // logoff. Qt keeps the class of the combo list private, so it is recognised by its name.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()
            && (qobject_cast<QMenu *>(widget) || widget->inherits("QComboBoxPrivateContainer")))
            widget->hide();
    }
    logLine(QStringLiteral("'%1' has log off").arg(name));
    m_groupLogon = false;
    m_currentGroup.store(0);
    m_currentUser.store(0);
    // Has to follow the clearing, so that the registers receive the empty name and group 0.
    publishCurrentUser();
    refreshViews();
}

void UserModel::publishCurrentUser()
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    // The name in GBK, cut before a character that would not fit whole.
    QByteArray name(kNameBytes, '\0');
    // Without the codec the name stays all zero bytes and is still written, which clears the
    // previous one.
    if (QTextCodec *gbk = UtilsHelper::getTextCodec("GBK")) {
        int used = 0;
        const QString text = currentUserName();
        for (int i = 0; i < text.size();) {
            // A character outside the 16-bit range takes two QChars, and the pair has to be
            // converted together.
            const int width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QByteArray bytes = gbk->fromUnicode(text.mid(i, width));
            // With one byte left, a character of two bytes ends the loop and is not cut in half.
            if (used + bytes.size() > kNameBytes)
                break;
            // As many bytes are replaced as are inserted, so the buffer keeps its length. The
            // zeros after a short name overwrite the rest of a longer earlier one.
            name.replace(used, bytes.size(), bytes);
            used += bytes.size();
            i += width;
        }
    }
    RegAddr addr;
    addr.area = 1;
    addr.bit = -1;
    addr.address = kNameRegister;
    // The count is in registers of two bytes each; the 4-byte group and mask below therefore take
    // 2.
    addr.count = kNameBytes / 2;
    service->writeInternalRegisters(addr, name.constData(), name.size(), true);
    // A logged-on user's own group goes first; the current group is written when only a group is
    // logged on.
    const qint32 group = currentUserId() != 0 ? currentUserGroup() : currentGroupNumber();
    const quint32 mask = currentAuthorizations();
    addr = RegAddr();
    addr.area = 1;
    addr.bit = -1;
    addr.address = kGroupRegister;
    addr.count = 2;
    service->writeInternalRegisters(addr, &group, sizeof group, true);
    addr = RegAddr();
    addr.area = 1;
    addr.bit = -1;
    addr.address = kRightsRegister;
    addr.count = 2;
    service->writeInternalRegisters(addr, &mask, sizeof mask, true);
}

void UserModel::record(const QString &text)
{
    // Date and time come from one reading, so an entry made at midnight cannot pair the old date
    // with the new time.
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    addOperationRecord(OperationRecordItem{ currentUserName(), kComponent, now.toString(QStringLiteral("yyyy-MM-dd")),
                                            now.toString(QStringLiteral("hh:mm:ss")), text });
}

// ---- dialogs ----------------------------------------------------------------------------------

int UserModel::showLogonDialog(int authorizationId)
{
    if (m_customLogonDialog) {
        QWidget *main = HMIMetaInfo::mainWidget();
        // The call is queued, so the custom dialog opens after this method has returned. The
        // result tells only whether the call could be queued, not whether anybody logged on.
        return main && QMetaObject::invokeMethod(main, "slot_popUpCustomUserDialog", Qt::QueuedConnection);
    }
    if (!m_logonDialog)
        m_logonDialog = new LogonDialog(HMIMetaInfo::mainWidget());
    if (m_logonDialog->isVisible())
        return 0;
    // Names and right are set at each opening, because the dialog object is kept and users may
    // have changed since.
    m_logonDialog->setUsers(userNames());
    m_logonDialog->setAuthorization(authorizationId);
    const QPointer<UserModel> self(this);
    const int result = m_logonDialog->exec();
    // exec runs an event loop in which the model may be deleted; the result is then reported as 0,
    // the same as a cancelled dialog.
    return self ? result : 0;
}

void UserModel::restoreDefaultPassword(const QString &superPassword)
{
    // Without a super password anybody could reset every user.
    if (superPassword.isEmpty())
        return;
    if (!m_superDialog)
        m_superDialog = new SuperPwdDialog(HMIMetaInfo::mainWidget());
    if (m_superDialog->isVisible())
        return;
    m_superDialog->setUsers(userNames());
    m_superDialog->setSuperPassword(superPassword);
    m_superDialog->exec();
}

void UserModel::retranslateDialogs()
{
    // Both dialogs are created here if needed, so the calls below can rely on them.
    if (!m_logonDialog)
        m_logonDialog = new LogonDialog(HMIMetaInfo::mainWidget());
    if (!m_superDialog)
        m_superDialog = new SuperPwdDialog(HMIMetaInfo::mainWidget());
    // A hidden dialog takes its users when it is next shown. Listing them
    // read runtime.ini at every language switch, which waited for any
    // settings save under way on another thread.
    if (m_logonDialog->isVisible())
        m_logonDialog->setUsers(userNames());
    if (m_superDialog->isVisible())
        m_superDialog->setUsers(userNames());
    m_logonDialog->languageChange();
    m_superDialog->languageChange();
}

// ---- user management --------------------------------------------------------------------------

int UserModel::rowOfUser(int userId) const
{
    // Rows shift when users are added or removed, so callers look the row up by id for each edit
    // and do not keep it.
    for (int row = 0; row < rowCount(); ++row) {
        if (QSqlTableModel::data(index(row, IdColumn)).toInt() == userId)
            return row;
    }
    return -1;
}

bool UserModel::changePassword(const QString &name, const QString &password, bool *found)
{
    if (password.size() > kMaxTextLength) {
        // found tells a refused change from an unknown user. It is only ever set to true here, so
        // the caller has to start it with false.
        if (found)
            *found = true;
        return false;
    }
    const int row = rowOfUser(userIdOf(name));
    if (row < 0)
        return false;
    if (found)
        *found = true;
    // Users may change their own password; changing another user's takes the right to manage
    // users.
    if (name != currentUserName() && !currentHasUserManagementRight())
        return false;
    return setData(index(row, PasswordColumn), password);
}

bool UserModel::setPassword(const QString &name, const QString &password)
{
    if (password.size() > kMaxTextLength)
        return false;
    // Unlike changePassword this asks for no right, because the super password dialog also works
    // with nobody logged on.
    const int row = rowOfUser(userIdOf(name));
    return row >= 0 && setData(index(row, PasswordColumn), password);
}

bool UserModel::addUser()
{
    if (rowCount() >= kMaxUsers)
        return false;
    const int row = rowCount();
    if (!insertRow(row))
        return false;
    // A new user starts on the default password, so the first logon leads through choosing a new
    // one.
    const QString password = defaultStoredForm();
    // The whole row goes to the table, so that the file and the tables agree.
    QSqlTableModel::setData(index(row, NameColumn), QStringLiteral("user_"));
    QSqlTableModel::setData(index(row, PasswordColumn), password);
    QSqlTableModel::setData(index(row, GroupColumn), 1);
    QSqlTableModel::setData(index(row, LogoffColumn), 5);
    // Only tables with the later columns get a grade and the changeable flag.
    if (columnCount() > ChangeableColumn) {
        QSqlTableModel::setData(index(row, GradeColumn), 20);
        QSqlTableModel::setData(index(row, ChangeableColumn), 1);
    }
    if (!submitAll()) {
        qWarning().noquote() << "UserModel.cpp addUser:" << lastError().text();
        // Takes the inserted row out of the model again, so that it does not show a user the table
        // lacks.
        revertAll();
        return false;
    }
    // After the submit the row has its id from the database, and the last row is taken as the new
    // one. The name is completed in a second step: id 7 becomes "user_7".
    const int id = QSqlTableModel::data(index(rowCount() - 1, IdColumn)).toInt();
    const QString name = QStringLiteral("user_%1").arg(id);
    runUpdate(QStringLiteral("update Users set Name=? where Id=?"), name, id);
    User user;
    user.name = name;
    user.password = password;
    user.group = 1;
    user.logoffMinutes = 5;
    user.grade = 20;
    user.changeable = true;
    m_users.insert(id, user);
    // The final name went straight to the table, so the model has to read it again to show it.
    select();
    refreshViews();
    logLine(QStringLiteral("add user '%1'").arg(name));
    record(tr("Add user '%1' to '%2'").arg(name, groupDisplayName(1)));
    return true;
}

bool UserModel::removeUser(const QString &name)
{
    const int row = rowOfUser(userIdOf(name));
    return row >= 0 && removeUserAt(row);
}

bool UserModel::removeUserAt(int row)
{
    // Group 2 may remove users even if its mask lacks the management right.
    if (currentGroupNumber() != 2 && !currentHasUserManagementRight())
        return false;
    if (row < 0 || row >= rowCount())
        return false;
    const int id = QSqlTableModel::data(index(row, IdColumn)).toInt();
    // User 1 cannot be removed.
    if (id == 1 || !m_users.contains(id))
        return false;
    if (!removeRow(row) || !submitAll()) {
        qWarning().noquote() << "UserModel.cpp removeUser:" << lastError().text();
        revertAll();
        return false;
    }
    // take returns a copy of the entry, which the log and the record below need after it has left
    // the map.
    const User user = m_users.take(id);
    logLine(QStringLiteral("remove user '%1'").arg(user.name));
    refreshViews();
    if (id == currentUserId())
        logoffCurrentUser();
    record(tr("Remove user '%1' from '%2'").arg(user.name, groupDisplayName(user.group)));
    if (QWidget *main = HMIMetaInfo::mainWidget())
        QMetaObject::invokeMethod(main, "slot_deleteFingerprint", Qt::QueuedConnection, Q_ARG(int, id));
    return true;
}

bool UserModel::runUpdate(const QString &statement, const QVariant &value, int userId)
{
    // Writes to the table directly, past the model, whose own edits wait for a submit. The
    // statement must have its two placeholders in this order: value, then id.
    QSqlQuery query(database());
    query.prepare(statement);
    query.addBindValue(value);
    query.addBindValue(userId);
    if (!query.exec()) {
        qWarning().noquote() << "UserModel.cpp setData:" << query.lastError().text();
        return false;
    }
    return true;
}

// ---- the table model --------------------------------------------------------------------------

bool UserModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    // While the controller's user is on, the first row stands for it: nothing there is user 1's to change.
    if (role == Qt::EditRole && currentUserId() == kPlcUserId
        && QSqlTableModel::data(this->index(index.row(), IdColumn)).toInt() == 1)
        return false;
    const int column = index.column();
    QVariant stored = value;
    if (role == Qt::EditRole && column == PasswordColumn) {
        const QString password = value.toString();
        if (password == passwordPlaceholder())
            return true; // the editor left the password as it was
        if (password.isEmpty() || password.size() > kMaxTextLength)
            return false;
        // The base class is asked because this class's own data() returns the placeholder in place
        // of the stored digest.
        const QString old = QSqlTableModel::data(index).toString();
        // Entering the same password again counts as success without a new digest or a record.
        if (PasswordDigest::isStoredForm(old) && PasswordDigest::verify(password, old))
            return true;
        stored = storedForm(password);
    } else if (value == QSqlTableModel::data(index, role)) {
        // An unchanged value returns before the checks below, so an editor closed without a change
        // is not refused.
        return true;
    }
    // Group 0 means that nobody is logged on, so it is refused as a user's group.
    if (role == Qt::EditRole) {
        if (column == NameColumn && value.toString().size() > kMaxTextLength)
            return false;
        // Only a manager may move a user to another group.
        if (column == GroupColumn && (!currentHasUserManagementRight() || value.toInt() == 0))
            return false;
    }
    // Under manual submit this only changes the model's cached row; the updates below write the
    // table at once.
    const bool taken = QSqlTableModel::setData(index, stored, role);
    if (!taken || role != Qt::EditRole)
        return taken;
    const int id = QSqlTableModel::data(this->index(index.row(), IdColumn)).toInt();
    // A row that is inserted but not yet submitted has no entry in the map, so its value stays in
    // the model alone.
    if (id == 0 || !m_users.contains(id))
        return true;
    User &user = m_users[id];
    const QString oldName = user.name;
    switch (column) {
    case NameColumn:
        user.name = value.toString();
        runUpdate(QStringLiteral("update Users set Name=? where Id=?"), user.name, id);
        logLine(QStringLiteral("change user '%1' name").arg(oldName));
        break;
    case PasswordColumn:
        user.password = stored.toString();
        runUpdate(QStringLiteral("update Users set Password=? where Id=?"), stored, id);
        logLine(QStringLiteral("change user '%1' password").arg(oldName));
        record(tr("Change user '%1' password in '%2'").arg(oldName, groupDisplayName(user.group)));
        break;
    case GroupColumn:
        user.group = value.toInt();
        // Moving the logged-on user to another group changes their rights at once. The views are
        // refreshed if the management right is lost by it.
        if (id == currentUserId()) {
            m_currentGroup.store(user.group);
            if (!currentHasUserManagementRight())
                refreshViews();
        }
        runUpdate(QStringLiteral("update Users set GroupNumber=? where Id=?"), user.group, id);
        logLine(QStringLiteral("change user '%1' group").arg(oldName));
        break;
    case LogoffColumn:
        user.logoffMinutes = value.toInt();
        runUpdate(QStringLiteral("update Users set LogoffTime=? where Id=?"), user.logoffMinutes, id);
        logLine(QStringLiteral("change user '%1' log off time").arg(oldName));
        // Puts the new time into the application's property; userChanged and logon are emitted
        // again with it.
        if (id == currentUserId())
            applyLogon(0);
        break;
    case GradeColumn:
        user.grade = value.toInt();
        runUpdate(QStringLiteral("UPDATE Users SET UserGrade=? WHERE Id=?"), user.grade, id);
        logLine(QStringLiteral("change user '%1' user grade").arg(oldName));
        break;
    case ChangeableColumn:
        user.changeable = value.toBool();
        runUpdate(QStringLiteral("UPDATE Users SET PasswdChangeable=? WHERE Id=?"), value.toInt(), id);
        logLine(QStringLiteral("change user '%1' user PasswdChangeable").arg(oldName));
        break;
    default:
        break;
    }
    return true;
}

QVariant UserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    const int id = QSqlTableModel::data(this->index(index.row(), IdColumn)).toInt();
    // While the controller's user is on, the first row shows that user in place of user 1.
    const bool plcRow = id == 1 && currentUserId() == kPlcUserId;
    if (role == Qt::DisplayRole) {
        switch (column) {
        case NameColumn:
            return plcRow ? QStringLiteral("PLC user") : m_users.value(id).name;
        case PasswordColumn:
            return passwordPlaceholder();
        case GroupColumn:
            return groupDisplayName(plcRow ? currentGroupNumber() : m_users.value(id).group);
        case LogoffColumn:
            return plcRow ? QVariant(5) : QSqlTableModel::data(index, role);
        case GradeColumn:
            return m_users.value(id).grade;
        case ChangeableColumn:
            return m_users.value(id).changeable;
        default:
            break;
        }
    } else if (role == Qt::EditRole && column == PasswordColumn) {
        // The editor starts with the placeholder as well; setData takes it back unchanged as "keep
        // the password".
        return passwordPlaceholder();
    } else if (role == Qt::ForegroundRole) {
        // The grey follows flags(), so what looks locked is what cannot be edited.
        if (!(flags(index) & Qt::ItemIsEditable))
            return QColor(128, 128, 128);
    }
    return QSqlTableModel::data(index, role);
}

Qt::ItemFlags UserModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QSqlTableModel::flags(index) | Qt::ItemIsSelectable;
    const int id = QSqlTableModel::data(this->index(index.row(), IdColumn)).toInt();
    if (id == 1 && currentUserId() == kPlcUserId)
        return result & ~Qt::ItemIsEditable;
    // The group of user 1 is locked for everybody, other groups for users without the management
    // right. setData tests that right again, for edits that do not come from a view.
    if (index.column() == GroupColumn && (!currentHasUserManagementRight() || id == 1))
        result &= ~Qt::ItemIsEditable;
    return result;
}
