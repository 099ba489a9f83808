/*
 * Translates between a tag's value and an index into a list of entries, in both directions.
 * Incoming values go through takeTagValue and selectorOf to indexOfValue; a chosen entry goes
 * through writeIndex, where composeWrite merges it into the last known value before the limit
 * check and the write. m_stored holds that last value, m_tagIndex the entry it stands for, and
 * m_currentIndex the entry shown. The base lookups return -1, so subclasses have to supply the
 * mapping.
 */
#include "AbstractIOField.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ItemSupport.h"
#include "OperationRecordText.h"
#include "QSSMessageBox.h"
#include "TagDataType.h"
#include "TagValueConverter.h"

#include <QCoreApplication>

#include <limits>

AbstractIOField::AbstractIOField(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setEditMode(InOutput);
}

void AbstractIOField::setEditMode(EditMode mode)
{
    m_editMode = mode;
    const bool output = mode == Output;
    setFlag(QGraphicsItem::ItemIsFocusable, !output);
    setFlag(QGraphicsItem::ItemIsSelectable, !output);
    // With no accepted buttons, Qt passes presses on to the items beneath an output field.
    setAcceptedMouseButtons(output ? Qt::NoButton : Qt::LeftButton);
}

QString AbstractIOField::currentText() const
{
    return m_currentIndex >= 0 && m_currentIndex < m_entries.size() ? m_entries.at(m_currentIndex) : QString();
}

int AbstractIOField::indexOfValue(qint64) const
{
    return -1;
}

qint64 AbstractIOField::valueOfIndex(int) const
{
    return -1;
}

void AbstractIOField::setCurrentIndex(int index)
{
    // -1 is valid and means no entry, for which currentText is empty; any other index outside the
    // list is ignored.
    if (index < -1 || index >= m_entries.size())
        return;
    m_currentIndex = index;
    updateIfVisible();
}

int AbstractIOField::highestBitOf(int dataType)
{
    switch (dataType) {
    case TagType_Bit: return 0;
    case TagType_Int8: case TagType_UInt8: return 7;
    case TagType_Int16: case TagType_UInt16: return 15;
    case TagType_Int64: case TagType_UInt64: return 63;
    default: return 31;
    }
}

void AbstractIOField::cacheDataType()
{
    // A negative m_dataType means not asked yet. The bit checks and sign handling below rely on
    // this having run first.
    if (m_dataType >= 0)
        return;
    HMIService *tags = HMIService::getHMIService();
    m_dataType = tags && tagId() >= 0 ? int(tags->tagDataType(tagId())) : TagType_None;
    m_highestBit = highestBitOf(m_dataType);
}

bool AbstractIOField::isUnsignedTag() const
{
    switch (m_dataType) {
    case TagType_UInt8: case TagType_UInt16: case TagType_UInt32: case TagType_UInt64: case TagType_Bit: return true;
    default: return false;
    }
}

// Reduces the tag's bits to the number indexOfValue looks up; -1 means no entry. For a group of
// bits 1, 3 and 5, the value 8 gives 3, while 10 has two group bits set and gives -1.
qint64 AbstractIOField::selectorOf(quint64 bits, qint64 value) const
{
    switch (m_listMode) {
    case SingleBit:
        if (m_bitPos < 0 || m_bitPos > m_highestBit)
            return -1;
        return qint64((bits >> m_bitPos) & 1u);
    case BitGroup: {
        qint64 selector = -1;
        int set = 0;
        for (int bit : m_bitGroup) {
            if (bit < 0 || bit > m_highestBit)
                break;
            if ((bits >> bit) & 1u) {
                ++set;
                selector = bit;
            }
        }
        return set == 1 ? selector : -1;
    }
    case ValueRange:
        // Compared unsigned, because values from 2^63 up would turn negative as qint64.
        if (m_dataType == TagType_UInt64)
            return bits <= quint64(kRangeBound) ? qint64(bits) : -1;
        return value >= -kRangeBound && value <= kRangeBound ? value : -1;
    default:
        return -1;
    }
}

void AbstractIOField::takeTagValue(const QVariant &value)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    if (m_stored.isValid() && value == m_stored)
        return;
    // Offline text is stored too, so the next real value counts as a first one and emits no
    // change(), and composeWrite starts from 0 instead of parsing the text.
    if (TagValueConverter::isOfflineText(value)) {
        m_stored = value;
        m_currentIndex = -1;
        m_tagIndex = -1;
        return;
    }
    cacheDataType();
    bool ok = false;
    quint64 bits = 0;
    qint64 whole = 0;
    if (m_dataType == TagType_UInt64) {
        bits = value.toULongLong(&ok);
        whole = qint64(bits);
    } else {
        whole = value.toLongLong(&ok);
        // Text such as "12.7" fails as an integer and is cut to 12 by way of double. The bounds
        // stay just inside the range of qint64, since converting a double beyond it is undefined.
        if (!ok) {
            const double d = value.toDouble(&ok);
            ok = ok && d >= -9.2e18 && d <= 9.2e18;
            whole = ok ? qint64(d) : 0;
        }
        bits = quint64(whole);
    }
    if (!ok)
        return;
    const qint64 selector = selectorOf(bits, whole);
    if (m_stored.isValid() && !TagValueConverter::isOfflineText(m_stored)) {
        // Stored before the signal so that a receiver reads the new value; the entry index is
        // still the old one at that moment.
        m_stored = value;
        emit change();
    }
    m_tagIndex = selector < 0 ? -1 : indexOfValue(selector);
    m_stored = value;
    setCurrentIndex(m_tagIndex);
}

void AbstractIOField::slot_tagIdChanged(const QVariant &value, int, int)
{
    takeTagValue(value);
}

bool AbstractIOField::composeWrite(int index, QVariant *written)
{
    const qint64 v = valueOfIndex(index);
    // The known value is the base for the bit modes, so bits the field doesn't own survive the
    // write.
    const quint64 stored = m_stored.isValid() && !TagValueConverter::isOfflineText(m_stored)
        ? (m_dataType == TagType_UInt64 ? m_stored.toULongLong() : quint64(m_stored.toLongLong()))
        : 0;
    quint64 bits = 0;
    switch (m_listMode) {
    case SingleBit:
        if (m_bitPos < 0 || m_bitPos > m_highestBit)
            return false;
        // With 5 stored and bit position 1, a nonzero entry value writes 7 and a zero one leaves
        // 5.
        bits = v == 0 ? stored & ~(quint64(1) << m_bitPos) : stored | (quint64(1) << m_bitPos);
        break;
    case BitGroup:
        if (v < 0 || v > m_highestBit)
            return false;
        bits = stored;
        // Sets the chosen bit and clears the rest of the group. For the group 0, 1, 2 with 9
        // stored, choosing bit 2 gives 12: bit 0 is cleared and bit 3, outside the group, stays.
        for (int bit : m_bitGroup) {
            if (bit < 0 || bit > m_highestBit)
                continue;
            if (bit == v)
                bits |= quint64(1) << bit;
            else
                bits &= ~(quint64(1) << bit);
        }
        break;
    case ValueRange:
        if (v < 0 && isUnsignedTag())
            return false;
        bits = quint64(v);
        break;
    default:
        return false;
    }
    if (m_dataType == TagType_UInt64) {
        *written = QVariant(qulonglong(bits));
        return true;
    }
    // Narrow signed types are sign-extended so that the limit check sees the number the tag will
    // hold: setting bit 7 of an Int8 at 0 gives 128 in bits, which becomes -128.
    qint64 number = qint64(bits);
    if (m_dataType == TagType_Int8)
        number = qint8(bits & 0xFF);
    else if (m_dataType == TagType_Int16)
        number = qint16(bits & 0xFFFF);
    else if (m_dataType == TagType_Int32)
        number = qint32(bits & 0xFFFFFFFFu);
    *written = QVariant(qlonglong(number));
    return true;
}

// Returns 0 when nothing was written, otherwise the service's result. After a refused write the
// display goes back to m_tagIndex, except that an Input field keeps its entry when composeWrite
// fails.
int AbstractIOField::writeIndex(int index)
{
    HMIService *tags = HMIService::getHMIService();
    if (tagId() == -1 || !tags)
        return 0;
    cacheDataType();
    QVariant written;
    if (!composeWrite(index, &written)) {
        if (m_editMode != Input)
            setCurrentIndex(m_tagIndex);
        return 0;
    }
    // Starting from infinities means no value is refused unless tagLimit sets a bound.
    double upper = std::numeric_limits<double>::infinity();
    double lower = -upper;
    tags->tagLimit(tagId(), &upper, &lower);
    const double number = m_dataType == TagType_UInt64 ? double(written.toULongLong()) : double(written.toLongLong());
    if (number > upper || number < lower) {
        setCurrentIndex(m_tagIndex);
        refuseBeyondLimits(index, lower, upper);
        return 0;
    }
    const int result = tags->setTagValue(tagId(), written, 0, 0, true, true, 0, false);
    if (!result) {
        setCurrentIndex(m_tagIndex);
        return 0;
    }
    // Has to precede the read-back, which may bring the new value into m_stored and lose the old
    // one for the record.
    recordWrite(m_stored, written);
    m_tagIndex = index;
    tags->readTagSync(tagId());
    // An Input field shows the choice directly; in the other modes the shown entry is left to
    // takeTagValue.
    if (m_editMode == Input)
        setCurrentIndex(index);
    return result;
}

void AbstractIOField::refuseBeyondLimits(int index, double lower, double upper)
{
    if (!HMIMetaInfo::isShowLimitEnabled())
        return;
    // The three-argument arg() replaces all places in one pass, so an entry text containing "%2"
    // is not expanded again.
    const QString text = QCoreApplication::translate("AbstractIOField",
                                                     "\"%1\" is beyond the tag's limits (Min:%2 Max:%3): nothing was written.")
                             .arg(m_entries.value(index), QString::number(lower, 'g', 15), QString::number(upper, 'g', 15));
    // After the press or the list's release that chose it: the list closes first.
    QMetaObject::invokeMethod(
        this,
        [text] {
            // Runs later from the event loop with its own copy of the text; Qt drops the call if
            // the field is destroyed first.
            QSSMessageBox box(QSSMessageBox::Warning, QCoreApplication::translate("NumberIOField", "Information"), text,
                              HMIMetaInfo::mainWidget());
            box.exec();
        },
        Qt::QueuedConnection);
}

void AbstractIOField::recordWrite(const QVariant &oldValue, const QVariant &newValue)
{
    if (!HMIMetaInfo::operationRecordEnabled() || !operationRecordEnabled())
        return;
    const QString oldText = oldValue.toString();
    const QString newText = newValue.toString();
    if (oldText == newText)
        return;
    HMIService *tags = HMIService::getHMIService();
    // A record tag with an id above 0 acts as a switch: while its value is 0, or no number,
    // nothing is recorded.
    if (operationRecordTagId() > 0 && tags && tags->tagValue(operationRecordTagId()).toDouble() == 0)
        return;
    QString action = OperationRecordText::translatedWriteAction(this);
    if (action.isEmpty())
        action = QCoreApplication::translate("QObject", "write: %1->%2").arg(oldText, newText);
    else
        action.replace(QLatin1String("%1"), oldText).replace(QLatin1String("%2"), newText);
    OperationRecordText::send(OperationRecordText::component(this, "AbstractIOField"), action);
}
