#ifndef MODALDRIVER_H
#define MODALDRIVER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QDialog;

// Acts on the modal dialogs the code under test opens with exec(), as an
// operator would: each dialog that comes up gets the next queued action
// (which fills it in and accepts or rejects it), in turn.
class ModalDriver : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(QDialog *)>;

    ModalDriver();

    void then(const Action &action) { m_actions.append(action); }
    int handled() const { return m_handled; }
    bool idle() const { return m_actions.isEmpty(); }

private slots:
    void poll();

private:
    QTimer m_timer;
    QList<Action> m_actions;
    QPointer<QDialog> m_last;
    int m_handled = 0;
};

#endif
