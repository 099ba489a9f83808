#ifndef MODALACCEPTOR_H
#define MODALACCEPTOR_H

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

// While it lives, every modal widget that comes up (a message box the code
// under test runs with exec()) is recorded and accepted (or, when made to
// refuse, rejected), as an operator would close it.
class ModalAcceptor : public QObject
{
    Q_OBJECT

public:
    struct Seen
    {
        QString title;
        QStringList texts;   // the texts of its labels
        QStringList buttons; // the texts of its buttons
    };

    enum Answer { Accept, Reject };

    explicit ModalAcceptor(Answer answer = Accept);

    QList<Seen> seen() const { return m_seen; }

private slots:
    void poll();

private:
    QTimer m_timer;
    QList<Seen> m_seen;
    Answer m_answer;
};

#endif
