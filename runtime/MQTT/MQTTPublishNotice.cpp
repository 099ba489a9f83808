/*
 * Turns a manager's publish answer into a message box over one window. slot_publishAnswered()
 * takes the words from textOf() and drops an answer that has none or that arrives while a box
 * exists.
 */
#include "MQTTPublishNotice.h"

#include "MQTTManager.h"
#include "QSSMessageBox.h"

#include <QWidget>

MQTTPublishNotice::MQTTPublishNotice(MQTTManager *manager, QWidget *window)
    : QObject(window)
    , m_window(window)
{
    connect(manager, &MQTTManager::publishAnswered, this, &MQTTPublishNotice::slot_publishAnswered,
            Qt::QueuedConnection);
}

QSSMessageBox *MQTTPublishNotice::box() const
{
    return m_box;
}

QString MQTTPublishNotice::textOf(int outcome)
{
    switch (outcome) {
    case MQTTManager::Stopped:
        return tr("Not published: the MQTT link is stopped.");
    case MQTTManager::NotSent:
        return tr("Not published: the MQTT link is not connected.");
    case MQTTManager::Waiting:
        return tr("The MQTT link is not connected: the message waits and is sent when the link is back.");
    default:
        return QString();
    }
}

void MQTTPublishNotice::slot_publishAnswered(int, int outcome)
{
    const QString text = textOf(outcome);
    if (text.isEmpty() || m_box)
        return;
    const int icon = outcome == MQTTManager::Waiting ? QSSMessageBox::Information : QSSMessageBox::Warning;
    m_box = new QSSMessageBox(icon, tr("Publish"), text, m_window);
    // Closing deletes the box, which clears the QPointer m_box; a box merely hidden would keep
    // m_box set and silence every later notice.
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    // Not exec(): the box must not hold the GUI thread in a loop of its own.
    m_box->open();
}
