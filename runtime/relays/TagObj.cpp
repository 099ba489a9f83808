/*
 * Turns each tag report into signals: first the raw update, then a change of the offline state,
 * then the events if they are enabled and the link is live. m_lastState is -1 until the first
 * report that gets that far.
 */
#include "TagObj.h"

TagObj::TagObj(QObject *parent)
    : QObject(parent)
{
}

void TagObj::relay(int tagId, const QVariant &value, int state, TagLinkState link, bool isBit, const QByteArray &raw)
{
    emit update(value, state, tagId, raw);
    setOffline(link == TagLinkState::Offline, tagId);
    if (!m_eventsEnabled || link != TagLinkState::Live)
        return;
    const bool bitSignalled = emitEdges(value, state, isBit);
    // Limit events mark an entry: two reports of state 1 in a row give one overflow().
    if (state == m_lastState)
        return;
    m_lastState = state;
    switch (state) {
    case 1:
    case 4:
        emit overflow();
        break;
    case 2:
    case 5:
        emit underflow();
        break;
    case 0:
        // Reached by a bit's first report with state 0, for which emitEdges() stays silent; later
        // ones were signalled there.
        if (isBit && !bitSignalled)
            emitLevel(value.toBool());
        break;
    default:
        break;
    }
}

void TagObj::setOffline(bool offline, int tagId)
{
    if (offline == m_offline)
        return;
    m_offline = offline;
    emit offlineChanged(offline, tagId);
}

// valueChanged() and the bit's level; true when the level was signalled.
bool TagObj::emitEdges(const QVariant &value, int state, bool isBit)
{
    if (m_lastState == -1) {
        if (state != 3)
            return false;
    } else {
        if (state > 2)
            return false;
        emit valueChanged();
    }
    if (!isBit)
        return false;
    emitLevel(value.toBool());
    return true;
}

void TagObj::emitLevel(bool on)
{
    if (on)
        emit overflow();
    else
        emit underflow();
}
