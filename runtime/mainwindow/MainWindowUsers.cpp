// MainWindow: the user functions of events and scripts (logon, logoff,
// passwords, user removal, the default password, the factory restore, the
// current user into tags), the clearing of the operation record and the
// fingerprint reader's requests.

#include "MainWindow.h"

#include "ArgumentText.h"
#include "FingerprintDriverThread.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "OperationRecordThread.h"
#include "OperationRecordView.h"
#include "QSSMessageBox.h"
#include "ScreenDialog.h"
#include "ScreenScene.h"
#include "SenderBlocker.h"
#include "ShortVersionInfo.h"
#include "TcpClient.h"
#include "UserModel.h"

#include <QtDebug>

namespace {

// A user text argument: literal, or the text of the tag it names (then
// `tagId` is that tag, else -1).
QString userText(const QString &field, int *tagId)
{
    *tagId = -1;
    const bool reference = ArgumentText::isTagReference(field) || HMIMetaInfo::projectVersion() <= VERSION_0_8_8_11;
    if (!reference)
        return field;
    *tagId = field.left(qMax(0, field.size() - 2)).toInt(nullptr, 10);
    // Without the service the text is empty, but `tagId` is already set.
    HMIService *service = HMIService::getHMIService();
    return service ? service->tagValue(*tagId).toString() : QString();
}

void writeTag(int tagId, const QVariant &value)
{
    if (HMIService *service = HMIService::getHMIService())
        service->setTagValue(tagId, value, 0, 0, true, true, 0, false);
}

// A password read from a tag does not stay there, whatever the outcome.
void clearPasswordTag(int tagId)
{
    // userText leaves -1 for a literal, which has no tag to empty.
    if (tagId >= 0)
        writeTag(tagId, QString());
}

} // namespace

void MainWindow::Logon(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { Logon(arguments); }))
        return;
    const ArgumentText args(arguments);
    int nameTag = -1;
    int passwordTag = -1;
    const QString name = userText(args.field(0), &nameTag);
    const QString password = userText(args.field(1), &passwordTag);
    UserModel *users = userModel();
    // sender() is only meaningful while the slot runs for a signal, so it is taken before anything
    // else happens. The weak pointer turns null if the object is destroyed during the logon.
    const QPointer<QObject> origin(sender());
    // The name alone decides here: the password is not checked for a user who is already logged
    // on. An empty name goes on to logonUser.
    if (!name.isEmpty() && name == users->currentUserName()) {
        // Emptied before the box opens, because exec() waits for the operator and the password
        // would stay in the tag all that time.
        clearPasswordTag(passwordTag);
        QSSMessageBox(QSSMessageBox::Warning, tr("LogOn"), tr("Username has been logged in!"), this).exec();
        return;
    }
    // logonUser fills this in; after a refusal, a value other than 0 selects the message about the
    // default password.
    int defaultPasswordUser = 0;
    const bool done = users->logonUser(name, password, &defaultPasswordUser);
    clearPasswordTag(passwordTag);
    if (!done) {
        // The shared default password is replaced only at the logon dialog.
        const QString why = defaultPasswordUser ? tr("Replace the default password at the logon dialog first!")
                                                : tr("Username and password do not match!");
        QSSMessageBox(QSSMessageBox::Warning, tr("LogOn"), why, this).exec();
        return;
    }
    const int logonScreen = HMIMetaInfo::UserLogonScreenId();
    // Only a project that has set a logon screen, and has it among its pop-ups, can have a dialog
    // to close here. In the other cases the logon is complete at this point.
    if (!HMIMetaInfo::isSetUserLogonScreen() || logonScreen == -1 || !m_project.popupScreenIds.contains(logonScreen))
        return;
    ScreenScene *scene = m_loadedScenes.value(logonScreen);
    if (!scene)
        return;
    // Keeps the object that started the logon silent while its dialog closes, so that it cannot
    // trigger another action; its earlier blocking state returns when the function ends. An origin
    // already gone is passed as null, which the blocker accepts.
    SenderBlocker blocker(origin.data());
    ScreenDialog *dialog = popupDialog(scene, logonScreen);
    // Accepts the dialog only if the logon scene reports itself visible, so a logon made from
    // elsewhere does not accept a dialog that is not showing.
    if (dialog && scene->property("isVisible").toBool())
        dialog->accept();
}

void MainWindow::Logoff(const QString &)
{
    if (runOnGuiThread([this] { Logoff(); }))
        return;
    userModel()->logoffCurrentUser();
}

void MainWindow::ShowLogonDialog(const QString &)
{
    if (runOnGuiThread([this] { ShowLogonDialog(); }))
        return;
    userModel()->showLogonDialog(-1);
}

void MainWindow::ChangePassword(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { ChangePassword(arguments); }))
        return;
    const ArgumentText args(arguments);
    int nameTag = -1;
    int passwordTag = -1;
    const QString name = userText(args.field(0), &nameTag);
    const QString password = userText(args.field(1), &passwordTag);
    // The password has been copied out by now, so the tag can be emptied ahead of every way out
    // below.
    clearPasswordTag(passwordTag);
    UserModel *users = userModel();
    // With the current group at 0 the call ends without a message and without a change.
    if (users->currentGroupId() == 0)
        return;
    QString text;
    if (name.isEmpty() || password.isEmpty()) {
        text = tr("User or password is empty!");
    } else {
        bool found = false;
        const bool changed = users->changePassword(name, password, &found);
        // `found` is looked at before `changed`, so an unknown name gets its own message and
        // success or failure is reported only for an existing user.
        if (!found)
            text = tr("Please enter the right User!");
        else
            text = (changed ? tr("Change %1's password success!") : tr("Change %1's password failed!")).arg(name);
    }
    QSSMessageBox(QSSMessageBox::Warning, tr("ChangePassword"), text, this).exec();
}

void MainWindow::RemoveUser(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { RemoveUser(arguments); }))
        return;
    // The whole argument is one field here and is not split at commas. userText needs the tag id
    // as an output, but nothing uses it afterwards.
    int tagId = -1;
    userModel()->removeUser(userText(arguments, &tagId));
}

void MainWindow::RestoreDefaultPassword(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { RestoreDefaultPassword(arguments); }))
        return;
    int tagId = -1;
    userModel()->restoreDefaultPassword(userText(arguments, &tagId));
}

void MainWindow::RestoreFactorySettings(const QString &)
{
    if (runOnGuiThread([this] { RestoreFactorySettings(); }))
        return;
    QSSMessageBox box(QSSMessageBox::Question, tr("PanelRuntime"), tr("Do you want to restore factory settings?"), this);
    // Any result other than 1 leaves the settings as they are.
    if (box.exec() != 1)
        return;
    // The restore itself is not done here: the request goes out over the channel with an empty
    // body. Without a channel nothing is sent.
    if (TcpClient *channel = TcpClient::instance())
        channel->sendMessage(QStringLiteral("restoreFactorySettings"), QByteArray());
}

void MainWindow::GetAuthorization(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { GetAuthorization(arguments); }))
        return;
    // The argument is a bare tag id such as 12; with a "%1" mark toInt would give 0. The cast
    // settles the integer type that the variant carries.
    writeTag(arguments.toInt(nullptr, 10), qint64(userModel()->currentAuthorizations()));
}

void MainWindow::GetGroupNumber(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { GetGroupNumber(arguments); }))
        return;
    writeTag(arguments.toInt(nullptr, 10), userModel()->currentUserGroup());
}

void MainWindow::GetPassword(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { GetPassword(arguments); }))
        return;
    // Passwords are kept hashed: a tag learns only whether one is there.
    writeTag(arguments.toInt(nullptr, 10),
             userModel()->currentUserId() != 0 ? UserModel::passwordPlaceholder() : QString());
}

void MainWindow::GetUserName(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { GetUserName(arguments); }))
        return;
    writeTag(arguments.toInt(nullptr, 10), userModel()->currentUserName());
}

void MainWindow::ClearOperationRecord(const QString &)
{
    if (runOnGuiThread([this] { ClearOperationRecord(); }))
        return;
    if (!m_operationRecordThread)
        return;
    // Recording pauses while the record is cleared, so no entry is added halfway through.
    m_operationRecordThread->setEnabled(false);
    if (!m_operationRecordThread->clearRecord())
        qWarning() << "the operation record was not cleared";
    // Done whatever clearRecord returned, so that a failed clearing does not leave recording off.
    m_operationRecordThread->setEnabled(true);
    // Drops views that are gone before the loop uses the pointers. The views query again even
    // after a failed clearing and so show what the record really holds.
    m_polled.operationRecordViews.prune();
    for (OperationRecordView *view : m_polled.operationRecordViews.items())
        view->queryRecords();
}

void MainWindow::slot_addFingerprint(int userId)
{
    qDebug() << "add slot_addFingerprint";
    // The queued call returns at once and runs in the thread that the driver object belongs to.
    // The method is found by name at run time, so renaming it there breaks this call without a
    // compile error. The same holds for the two requests below.
    if (m_fingerprintThread)
        QMetaObject::invokeMethod(m_fingerprintThread, "addFingerprint", Qt::QueuedConnection, Q_ARG(int, userId));
}

void MainWindow::slot_deleteFingerprint(int userId)
{
    qDebug() << "add slot_deleteFingerprint";
    if (m_fingerprintThread)
        QMetaObject::invokeMethod(m_fingerprintThread, "deleteFingerprint", Qt::QueuedConnection, Q_ARG(int, userId));
}

void MainWindow::slot_updateFingerprintInfo()
{
    qDebug() << "add slot_updateFingerprintInfo";
    if (m_fingerprintThread)
        QMetaObject::invokeMethod(m_fingerprintThread, "updateFingerprintInfo", Qt::QueuedConnection);
}

void MainWindow::slot_fingerprintLogon(int userId)
{
    // A recognised finger may be reported from another thread, while the user model is used on the
    // GUI thread. The logon goes by user id, not by the name and password that Logon takes.
    if (runOnGuiThread([=] { slot_fingerprintLogon(userId); }))
        return;
    userModel()->logonUserId(userId);
}
