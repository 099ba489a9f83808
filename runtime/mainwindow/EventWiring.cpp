/*
 * Event records become live Qt connections, with signals and slots found by name at run time.
 * wire() asks relayOf for each record's sender, and connectRecord() joins it to the target,
 * through a QSignalMapper when there is an argument. Records of an unknown kind or without a relay
 * are passed over silently; a failed connection is logged and not counted.
 */
#include "EventWiring.h"

#include "NotAvailableNotice.h"
#include "PanelDebug.h"
#include "TagObj.h"

#include <QSignalMapper>

namespace {

const QString kScriptPrefix = QStringLiteral("script_");

bool connectRecord(QObject *relay, const QByteArray &signal, QString slotName, QString argument, QObject *target)
{
    // "script_12" with argument "a" becomes execScript("12,a"). The comma stays even without an
    // argument, so scripts take the mapper path.
    if (slotName.startsWith(kScriptPrefix)) {
        argument = QStringLiteral("%1,%2").arg(slotName.mid(kScriptPrefix.size()), argument);
        slotName = QStringLiteral("execScript");
    }
    // A slot the target lacks is wired to the notice instead, and counts as made if that works.
    if (!NotAvailableNotice::targetHas(target, slotName, !argument.isEmpty()))
        return NotAvailableNotice::wire(relay, signal, slotName);
    // Builds by hand what the SLOT() macro yields, such as "1execScript(const QString &)".
    const QByteArray slot = QByteArray::number(QSLOT_CODE) + slotName.toUtf8()
        + (argument.isEmpty() ? QByteArray("()") : QByteArray("(const QString &)"));
    if (argument.isEmpty())
        return QObject::connect(relay, signal.constData(), target, slot.constData());
    // One mapper per record, because a mapper holds one text per sender; the target owns it.
    auto *mapper = new QSignalMapper(target);
    if (!QObject::connect(relay, signal.constData(), mapper, SLOT(map()))) {
        delete mapper;
        return false;
    }
    mapper->setMapping(relay, argument);
    if (!QObject::connect(mapper, SIGNAL(mappedString(const QString &)), target, slot.constData())) {
        delete mapper;
        return false;
    }
    return true;
}

} // namespace

int EventWiring::wire(const QList<EventConnectionRecord> &records, const RelayLookup &relayOf, QObject *target)
{
    int made = 0;
    for (const EventConnectionRecord &r : records) {
        if (r.kind < kFirstKind || r.kind > kLastKind)
            continue;
        QObject *relay = relayOf(r.kind, r.objectId);
        if (!relay)
            continue;
        if (r.kind == kTagKind) {
            if (auto *tag = qobject_cast<TagObj *>(relay))
                tag->setEventsEnabled(true);
        }
        const QByteArray signal = QByteArray::number(QSIGNAL_CODE) + r.signal.toUtf8();
        if (connectRecord(relay, signal, r.slot, r.argument, target))
            ++made;
        else
            PANEL_WARNING << "event connection not made: kind" << r.kind << "object" << r.objectId << r.signal
                          << "->" << r.slot << r.argument;
    }
    return made;
}
