#include "TransferPasswords.h"

#include "PanelAutostartMetaDate.h"
#include "PasswordDigest.h"
#include "RuntimeSettings.h"
#include "ServerAutoRun.h"

void loadTransferPasswords()
{
    static const char *const keys[ServerAutoRun::UserCount] = { "/password/local", "/password/upload",
                                                                 "/password/download", "/password/uploadHistory" };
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
        ServerAutoRun::setPassword(ServerAutoRun::eUser(user), stored);
        stored.fill(QLatin1Char('\0'));
    }
}
