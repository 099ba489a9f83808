#ifndef TAGOBJ_H
#define TAGOBJ_H

#include "TagLinkState.h"

#include <QByteArray>
#include <QObject>
#include <QVariant>

// Relay of one tag. Screen items connect to update(); the project's events
// connect to valueChanged(), overflow() and underflow(), which fire only once
// events are enabled for the tag.
//
// For a bit tag overflow() means the bit is 1 and underflow() that it is 0;
// for other tags they mean the value entered the range above the upper or
// below the lower limit.
//
// The relay also keeps whether its tag is offline, from the link state the
// service reports beside each value (never from the value: a text tag may
// hold "#####"), and tells the items that show the tag when that changes,
// after the report that changed it.
class TagObj : public QObject
{
    Q_OBJECT

public:
    explicit TagObj(QObject *parent = nullptr);

    void setEventsEnabled(bool on) { m_eventsEnabled = on; }
    bool eventsEnabled() const { return m_eventsEnabled; }
    int lastState() const { return m_lastState; }
    bool isOffline() const { return m_offline; }
    // Marks the tag offline before any report says so (its link is known to
    // be down when its screen comes up); the next value clears it.
    void setOffline(bool offline, int tagId);

    // One report of the tag service: the value, its state (0 changed within
    // limits, 1 above, 2 below, 3 reported again unchanged, 4 and 5 above and
    // below by the second limit check), the link state beside the value and
    // the raw bytes. Events fire for live values only.
    void relay(int tagId, const QVariant &value, int state, TagLinkState link, bool isBit, const QByteArray &raw);
    void emitUpdateState(int error) { emit updateState(error); }

signals:
    void update(QVariant value, int type, int tagId = 0, QByteArray baRawdata = QByteArray());
    void updateState(int error);
    void valueChanged();
    void overflow();
    void underflow();
    void offlineChanged(bool offline, int tagId);

private:
    bool emitEdges(const QVariant &value, int state, bool isBit);
    void emitLevel(bool on);

    int m_lastState = -1;
    bool m_eventsEnabled = false;
    bool m_offline = false;
};

#endif
