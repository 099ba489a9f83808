/*
 * Computes a new value for a word tag on release and writes it. performWrite first aligns the
 * current index with the tag's live value, then derives the new value from the step or from the
 * state steppedIndex chooses. A written value is passed to recordOperation; a refused one is
 * reported through PressGate.
 */
#include "WordButton.h"

#include "HMIService.h"
#include "PressGate.h"
#include "WriteInfo.h"

WordButton::WordButton(QGraphicsItem *parent)
    : BitButton(parent)
{
    useWordStates();
}

void WordButton::slot_tagIdChanged(const QVariant &value, int, int)
{
    showWordValue(value);
}

int WordButton::steppedIndex(int mode) const
{
    const int count = states().size();
    const int current = currentIndex();
    switch (mode) {
    // The wrapping modes cycle through the states from 1 up and never step to state 0: with four
    // states, 1, 2, 3, 1. With two states and current 1 the wrap would land on itself, so the
    // result is -1 and nothing is written.
    case NextWrapping:
        if (count < 2)
            return -1;
        if (current + 1 < count)
            return current + 1;
        return current == 1 ? -1 : 1;
    case PreviousWrapping:
        if (count < 2)
            return -1;
        if (current >= 2)
            return current - 1;
        return current == count - 1 ? -1 : count - 1;
    case Next:
        return current + 1 < count ? current + 1 : -1;
    case Previous:
        return current >= 2 ? current - 1 : -1;
    default:
        return -1;
    }
}

void WordButton::performWrite(Phase phase)
{
    HMIService *service = HMIService::getHMIService();
    const int target = targetTag();
    if (phase != Phase::Release || target < 0 || !service)
        return;
    bool ok = false;
    const qint64 current = service->tagValue(target).toLongLong(&ok);
    if (!ok)
        return;
    // The shown index can lag behind the tag, so stepping starts from the state matching the live
    // value. Without a match the index stays.
    for (int i = states().size() - 1; i >= 0; --i) {
        if (states().at(i).matches(current)) {
            setCurrentIndex(i);
            break;
        }
    }
    const qint64 step = m_inDeValueTagId == -1 ? qint64(m_inDeValue)
                                               : service->tagValue(m_inDeValueTagId).toLongLong();
    qint64 value = 0;
    switch (writeTagMode()) {
    case Add:
        value = service->tagValue(target).toLongLong() + step;
        break;
    case Subtract:
        value = service->tagValue(target).toLongLong() - step;
        break;
    case NextWrapping:
    case PreviousWrapping:
    case Next:
    case Previous: {
        const int index = steppedIndex(writeTagMode());
        if (index < 0)
            return;
        setCurrentIndex(index);
        // A state covering a range writes its lower end: 10 to 20 writes 10.
        value = states().at(index).lowValue;
        break;
    }
    case Constant:
        value = step;
        break;
    default:
        return;
    }
    bool written = false;
    if (writeTagMode() == Constant) {
        WriteInfo info;
        info.op = 101;
        info.priority = 2;
        info.wait = true;
        info.mustWrite = false;
        info.forceOnline = false;
        info.deviceOnly = false;
        info.checkLimit = true;
        info.storeWritten = true;
        written = service->writeTagValue(target, value, info) != 0;
    } else {
        written = service->setTagValue(target, value, 0, 0, true, true, 0, false) != 0;
    }
    if (written)
        recordOperation(current, value, service->tagNodeName(target));
    else
        PressGate::writeFailed("BitButton");
}
