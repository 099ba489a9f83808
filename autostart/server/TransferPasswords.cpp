#include "TransferPasswords.h"

#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PasswordDigest.h"
#include "RuntimeSettings.h"
#include "ServerAutoRun.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>

namespace {

// What a user the project adds gets as its password unless the project
// says otherwise (runtime.ini "DefaultUserPassword", as the runtime reads it).
const char kNewUserDefault[] = "583920";

// The clear values every panel ships with: the log-in password's default and
// a new user's.
QStringList builtInPasswords()
{
    QStringList values{ RuntimeSettings::defaultValue("/password/local") };
    QString newUser = QString::fromLatin1(kNewUserDefault);
    const QString project = HMIMetaInfo::projectPath();
    if (!project.isEmpty()) {
        QSettings ini(QDir(project).filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        newUser = ini.value(QStringLiteral("DefaultUserPassword"), newUser).toString();
    }
    if (!values.contains(newUser))
        values << newUser;
    values.removeAll(QString());
    return values;
}

bool isBuiltIn(const QString &stored, const QStringList &builtIn)
{
    if (stored.isEmpty())
        return false;
    for (const QString &value : builtIn) {
        if (PasswordDigest::verify(value, stored))
            return true;
    }
    return false;
}

} // namespace

void loadTransferPasswords()
{
    static const char *const keys[ServerAutoRun::UserCount] = { "/password/local", "/password/upload",
                                                                 "/password/download", "/password/uploadHistory" };
    const QStringList builtIn = builtInPasswords();
    for (int user = 0; user < ServerAutoRun::UserCount; ++user) {
        QString stored = RuntimeSettings::getValue(keys[user]).toString();
        if (!stored.isEmpty() && !PasswordDigest::isStoredForm(stored)) {
            if (stored.size() > 20) {
                PanelAutostartMetaDate::log(0, "transfer password %s is over 20 characters: refused", keys[user]);
            } else {
                RuntimeSettings::setPassword(keys[user], stored);
                const QString digest = RuntimeSettings::getValue(keys[user]).toString();
                // Without a project folder the setting stays clear: the
                // link digests its own copy.
                if (PasswordDigest::isStoredForm(digest))
                    stored = digest;
            }
        }
        const bool shipped = isBuiltIn(stored, builtIn);
        if (shipped)
            PanelAutostartMetaDate::log(1, "transfer password %s is a built-in one: refused on the PC link until "
                                           "changed at the panel", keys[user]);
        ServerAutoRun::setPassword(ServerAutoRun::eUser(user), stored, shipped);
        stored.fill(QLatin1Char('\0'));
    }
}
