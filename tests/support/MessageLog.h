#ifndef MESSAGELOG_H
#define MESSAGELOG_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records the Qt messages raised on any thread while it lives and passes them
// on to the handler it replaced (Qt Test's, so ignoreMessage() still works).
// One at a time per process.
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();

    // Messages of `type` that contain `text` (every message of `type` for an empty text).
    QStringList messages(QtMsgType type, const QString &text = QString()) const;

private:
    Q_DISABLE_COPY(MessageLog)
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QList<QPair<QtMsgType, QString>> m_messages;
};

#endif // MESSAGELOG_H
