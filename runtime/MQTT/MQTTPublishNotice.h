#ifndef MQTTPUBLISHNOTICE_H
#define MQTTPUBLISHNOTICE_H

#include <QObject>
#include <QPointer>

class MQTTManager;
class QSSMessageBox;
class QWidget;

// Tells the operator, in the runtime's message box, what became of a
// "Publish" the link could not hand to the broker: refused while the link
// is stopped, not sent (QoS 0) or waiting for the broker to come back. One
// box at a time: requests while it shows add none (a script may publish in
// a loop). Lives in the GUI thread; the manager's answers come queued.
class MQTTPublishNotice : public QObject
{
    Q_OBJECT

public:
    MQTTPublishNotice(MQTTManager *manager, QWidget *window);

    // The box shown, while it shows (tests).
    QSSMessageBox *box() const;
    // The words for an outcome; empty for one that was published.
    static QString textOf(int outcome);

private slots:
    void slot_publishAnswered(int groupId, int outcome);

private:
    QWidget *m_window;
    QPointer<QSSMessageBox> m_box;
};

#endif
