#ifndef OTHERUSER_H
#define OTHERUSER_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A program run as the local user "nobody", for the checks that the panel
// refuses a peer of another user. Only root can change user (setpriv does it).
// The clone, and with it every script of the tests, may lie under a private
// folder that user cannot enter (a home folder is 0700): what the program
// reads is handed over as a copy in a folder of its own, open to that user,
// and the program starts there.
class OtherUser
{
public:
    OtherUser();

    // Empty when a program can be run as another user here, else why not.
    static QString unavailableReason();

    // The folder is made and that user can reach it.
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString workingDirectory() const { return m_folder.path(); }

    // A copy of `file` that the user can read; an empty string on failure.
    QString readableCopy(const QString &file);
    // The command line (program first) that runs `program` as that user.
    static QStringList command(const QString &program, const QStringList &arguments);

private:
    Q_DISABLE_COPY(OtherUser)

    QTemporaryDir m_folder;
    QString m_error;
};

#endif // OTHERUSER_H
