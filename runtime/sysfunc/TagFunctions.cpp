/*
 * Carries out tag functions given as argument texts: a method picks its fields, reads operands
 * through the tag service, computes and writes the result back. Single values go out through
 * write(), mostly by way of writeAndReread(), while bits and arrays use service calls of their
 * own. Without a service nothing is written, and the arithmetic functions also stop when a tag
 * they read holds no number. Besides the service pointer the only state is one random generator
 * per thread.
 */
#include "TagFunctions.h"

#include "ArgumentText.h"
#include "HMIService.h"
#include "ReadInfo.h"
#include "TagDataType.h"
#include "UtilsHelper.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace {

const QLatin1String kDisconnected("#####");

// The generator of the calling thread; threads that never seed it get a
// seed of their own from the system generator.
QRandomGenerator &threadGenerator()
{
    // Seeded on the thread's first use. Being thread_local, it needs no lock, and seeding one
    // thread leaves the sequences of the others alone.
    thread_local QRandomGenerator generator(QRandomGenerator::system()->generate());
    return generator;
}

bool isFloatType(TagDataType type)
{
    return type == TagType_Float || type == TagType_Double;
}

bool isTextType(TagDataType type)
{
    return type == TagType_String || type == TagType_WString;
}

// 2^63 and 2^64 are exact in double: a result at or beyond them does not fit.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// The stepped value as the tag's integer, cut toward zero; invalid when it
// lies outside every 64-bit range (nothing is written then).
QVariant integerResult(double value, TagDataType type)
{
    if (std::isnan(value))
        return QVariant();
    const double cut = std::trunc(value);
    // The lower bound is included and the upper one is not, since -2^63 fits a qlonglong and 2^63
    // does not. The test must come before the cast, which is undefined for a value out of range.
    if (cut >= -kTwo63 && cut < kTwo63)
        return QVariant(static_cast<qlonglong>(cut));
    // Takes the upper half of the unsigned range: 1e19 is accepted for an unsigned 64-bit tag,
    // 2e19 lies beyond 2^64 and is not.
    if (type == TagType_UInt64 && cut >= 0 && cut < kTwo64)
        return QVariant(static_cast<qulonglong>(cut));
    return QVariant();
}

// The current value of an integer tag as a double; false when it is no number.
bool integerValue(const QVariant &value, TagDataType type, double *out)
{
    bool ok = false;
    // Values from 2^63 up do not fit a qlonglong, so unsigned 64-bit tags need their own
    // conversion.
    if (type == TagType_UInt64) {
        const qulonglong v = value.toULongLong(&ok);
        *out = static_cast<double>(v);
    } else {
        const qlonglong v = value.toLongLong(&ok);
        *out = static_cast<double>(v);
    }
    return ok;
}

QString decodeEscapes(QString text)
{
    // The order of the four is free: no replacement yields a character that could complete another
    // escape.
    text.replace(QLatin1String("&pound;"), QLatin1String("#"));
    text.replace(QLatin1String("&percent;"), QLatin1String("%"));
    text.replace(QLatin1String("&comma;"), QLatin1String(","));
    text.replace(QLatin1String("&quote;"), QLatin1String("'"));
    return text;
}

} // namespace

TagFunctions::TagFunctions(HMIService *service)
    : m_service(service)
{
}

quint32 TagFunctions::nextRandom()
{
    return threadGenerator().bounded(2147483648u);
}

void TagFunctions::seedThreadRandom(quint32 seed)
{
    threadGenerator().seed(seed);
}

bool TagFunctions::write(int tagId, const QVariant &value)
{
    // A result of 0 means that the write was not taken. A missing service gives the same false,
    // which is why setBit() and the time functions need no check of their own.
    return m_service && m_service->setTagValue(tagId, value, 0, 0, true, true, 0, false) != 0;
}

bool TagFunctions::writeAndReread(int tagId, const QVariant &value)
{
    if (!write(tagId, value))
        return false;
    m_service->readTagSync(tagId);
    return true;
}

// Uses m_service unchecked for a tag reference, so callers test it first. "12.5" gives 12.5, while
// "12%1" gives the current value of tag 12.
bool TagFunctions::numberField(const QString &field, double *value) const
{
    if (!ArgumentText::isTagReference(field)) {
        *value = field.toDouble();   // 0 when not a number
        return true;
    }
    bool ok = false;
    *value = m_service->tagValue(ArgumentText::referencedTagId(field)).toDouble(&ok);
    return ok;
}

void TagFunctions::setBit(const QString &text)
{
    writeAndReread(ArgumentText(text).integer(0), QVariant(true));
}

void TagFunctions::resetBit(const QString &text)
{
    writeAndReread(ArgumentText(text).integer(0), QVariant(false));
}

void TagFunctions::invertBit(const QString &text)
{
    if (!m_service)
        return;
    const int tagId = text.toInt(nullptr, 10);
    const QVariant value = m_service->tagValue(tagId);
    // The marker text would convert to true, and the tag would then be written as false without
    // its real state being known.
    if (value.toString() == kDisconnected)
        return;
    writeAndReread(tagId, QVariant(!value.toBool()));
}

void TagFunctions::writeBitInTag(const QString &text, bool value)
{
    const ArgumentText args(text);
    if (!m_service || !args.hasFields(2))
        return;
    const int tagId = args.integer(0);
    if (m_service->setTagBit(tagId, args.integer(1), value))
        m_service->readTagSync(tagId);
}

void TagFunctions::setBitInTag(const QString &text)
{
    writeBitInTag(text, true);
}

void TagFunctions::resetBitInTag(const QString &text)
{
    writeBitInTag(text, false);
}

void TagFunctions::invertBitInTag(const QString &text)
{
    const ArgumentText args(text);
    if (!m_service || !args.hasFields(2))
        return;
    const int tagId = args.integer(0);
    const int bit = args.integer(1);
    // A shift by 64 or more (or a negative one) names no bit of the word.
    if (bit < 0 || bit > 63)
        return;
    // With the word 5 (binary 101), bit 1 is clear and gets set, while bit 2 is set and gets
    // cleared.
    const qlonglong word = m_service->tagValue(tagId).toLongLong();
    const bool wasSet = ((word >> bit) & 1) != 0;
    if (m_service->setTagBit(tagId, bit, !wasSet))
        m_service->readTagSync(tagId);
}

void TagFunctions::setValue(const QString &text)
{
    if (!m_service)
        return;
    // Only the first comma separates, so the value may hold commas itself: "12,a,b" writes "a,b"
    // to tag 12. Without a comma the whole text serves as both id and value.
    const int comma = text.indexOf(QLatin1Char(','));
    const int tagId = text.midRef(0, comma).toInt(nullptr, 10);
    QString valueText = comma < 0 ? text : text.mid(comma + 1);
    // Tested before the escapes are decoded, so five "&pound;" in a row still write five number
    // signs as ordinary text.
    if (valueText.contains(kDisconnected))
        return;
    QVariant value;
    // Also tested on the undecoded text: "5%1" copies tag 5, but "5&percent;1" writes the text
    // "5%1".
    if (ArgumentText::isTagReference(valueText)) {
        const int source = ArgumentText::referencedTagId(valueText);
        // Read first, so that the copy takes a fresh value of the source tag and not the last one
        // held.
        m_service->readTagSync(source);
        value = m_service->tagValue(source);
    } else {
        if (valueText.contains(QLatin1Char('&')))
            valueText = decodeEscapes(valueText);
        const bool isTrue = valueText == QLatin1String("true");
        // Text tags keep the words true and false; for other types they become 1 and 0.
        if ((isTrue || valueText == QLatin1String("false")) && !isTextType(m_service->tagDataType(tagId)))
            valueText = isTrue ? QStringLiteral("1") : QStringLiteral("0");
        value = QVariant(valueText);
    }
    // An array tag gets the value in each of its elements; fewer than two elements count as a
    // single value.
    const int elements = m_service->tagArrayNum(tagId);
    if (elements < 2) {
        writeAndReread(tagId, value);
        return;
    }
    QList<QVariant> values;
    values.reserve(elements);
    for (int i = 0; i < elements; ++i)
        values.append(value);
    if (m_service->setArrayTagValue(tagId, values, elements, false, false))
        m_service->readTagSync(tagId);
}

void TagFunctions::step(const QString &text, bool increase)
{
    const ArgumentText args(text);
    if (!m_service || !args.hasFields(3))
        return;
    const int tagId = args.integer(0);
    const bool autoReset = args.integer(2) != 0;
    double upper = 0;
    double lower = 0;
    m_service->tagLimit(tagId, &upper, &lower);
    const TagDataType type = m_service->tagDataType(tagId);
    const QVariant current = m_service->tagValue(tagId);
    double value = 0;
    // The current value must convert to a number; a disconnected tag's marker text does not, so it
    // is never stepped.
    if (isFloatType(type)) {
        bool ok = false;
        value = current.toDouble(&ok);
        if (!ok)
            return;
    } else if (!integerValue(current, type, &value)) {
        return;
    }
    double stepBy = 0;
    if (!numberField(args.field(1), &stepBy))
        return;
    double next = increase ? value + stepBy : value - stepBy;
    if (!isFloatType(type)) {
        // The limits are cut like the value, so that both sides compare as whole numbers: 9 plus
        // 2.7 is cut to 11, and an upper limit of 10.9 to 10.
        next = std::trunc(next);
        upper = std::trunc(upper);
        lower = std::trunc(lower);
    }
    // Compared in double: limits of 64-bit tags lie beyond what a cut to
    // qint64 could hold.
    if (autoReset) {
        // Wraps to the opposite limit itself and carries no remainder: with limits 0 to 10, 9 plus
        // 3 gives 0, not 1. Reaching the limit exactly does not wrap. Without autoReset the limits
        // are not applied here.
        if (increase && next > upper)
            next = lower;
        else if (!increase && next < lower)
            next = upper;
    }
    QVariant result;
    if (isFloatType(type))
        result = QVariant(next);
    else
        result = integerResult(next, type);
    // Stays invalid when integerResult() found no 64-bit integer for the value; the tag then keeps
    // what it had.
    if (result.isValid())
        writeAndReread(tagId, result);
}

void TagFunctions::increaseValue(const QString &text)
{
    step(text, true);
}

void TagFunctions::decreaseValue(const QString &text)
{
    step(text, false);
}

void TagFunctions::linearScaling(const QString &text)
{
    const ArgumentText args(text);
    if (!m_service || !args.hasFields(4))
        return;
    double a = 0;
    double b = 0;
    if (!numberField(args.field(1), &a) || !numberField(args.field(3), &b))
        return;
    bool ok = false;
    const double x = m_service->tagValue(args.integer(2)).toDouble(&ok);
    if (!ok)
        return;
    // The fields are target, factor, source tag and offset: factor 2, source value 10 and offset 5
    // write 25. fma rounds once, after the addition.
    writeAndReread(args.integer(0), QVariant(std::fma(a, x, b)));
}

void TagFunctions::inverseLinearScaling(const QString &text)
{
    const ArgumentText args(text);
    if (!m_service || !args.hasFields(4))
        return;
    double c = 0;
    double d = 0;
    if (!numberField(args.field(2), &c) || !numberField(args.field(3), &d))
        return;
    // Keeps the division below from a zero or vanishing divisor; the target is left unwritten.
    if (std::fabs(d) <= 1e-12)
        return;
    bool ok = false;
    const double y = m_service->tagValue(args.integer(1)).toDouble(&ok);
    if (!ok)
        return;
    // Undoes linearScaling(), with the fields in the order target, source, offset, factor: (25 -
    // 5) / 2 gives 10.
    writeAndReread(args.integer(0), QVariant((y - c) / d));
}

void TagFunctions::random(const QString &text)
{
    if (!m_service)
        return;
    const int tagId = ArgumentText(text).integer(0);
    double upper = 0;
    double lower = 0;
    m_service->tagLimit(tagId, &upper, &lower);
    const double r = nextRandom();
    // Both limits can be reached, since r runs from 0 to 2147483647 inclusive and is divided by
    // that same maximum.
    writeAndReread(tagId, QVariant(lower + (r / 2147483647.0) * (upper - lower)));
}

void TagFunctions::invertMultHLBytes(const QString &text)
{
    const ArgumentText args(text);
    if (!m_service || !args.hasFields(4))
        return;
    const int count = args.isTagReference(2) ? m_service->tagValue(args.referencedTagId(2)).toInt()
                                             : args.integer(2);
    m_service->invertMultHLBytes(int(args.unsignedInteger(0)), int(args.unsignedInteger(1)), count, args.field(3));
}

int TagFunctions::writeArray(const QString &text)
{
    const ArgumentText args(text);
    if (!m_service || !args.hasFields(4))
        return 0;
    const int source = int(args.unsignedInteger(0));
    const int target = int(args.unsignedInteger(1));
    // Held in 64 bits so that first + count cannot overflow for large unsigned fields.
    const qint64 first = args.unsignedInteger(2);
    const qint64 sourceCount = m_service->tagArrayNum(source);
    const qint64 targetCount = m_service->tagArrayNum(target);
    qint64 count = qMin<qint64>(args.unsignedInteger(3), qMin(sourceCount, targetCount));
    // The offset applies to the target. With 20 source and 10 target elements, first 8 and count
    // 5, only 2 are copied; with first 12 the count becomes -2 and nothing is.
    if (first + count > targetCount)
        count = targetCount - first;
    if (count < 1)
        return 0;
    return m_service->writeArray(source, target, int(first), int(count));
}

int TagFunctions::readArray(const QString &text)
{
    const ArgumentText args(text);
    if (!m_service || !args.hasFields(4))
        return 0;
    const int source = int(args.unsignedInteger(0));
    const qint64 first = args.unsignedInteger(1);
    const int target = int(args.unsignedInteger(3));
    const qint64 sourceCount = m_service->tagArrayNum(source);
    const qint64 targetCount = m_service->tagArrayNum(target);
    qint64 count = qMin<qint64>(args.unsignedInteger(2), qMin(sourceCount, targetCount));
    // Here the offset applies to the source. With 10 source and 5 target elements, first 6 and
    // count 8, the count drops to 5 and then to 4.
    if (first + count > sourceCount)
        count = sourceCount - first;
    if (count < 1)
        return 0;
    return m_service->readArray(source, int(first), int(count), target);
}

void TagFunctions::updateTag(const QString &text)
{
    if (!m_service)
        return;
    ReadInfo info;
    info.op = 103;
    info.priority = 1;
    info.wait = false;
    m_service->requestTagRead(ArgumentText(text).integer(0), info);
}

void TagFunctions::updateTagDateTime(const QString &text)
{
    const QString stamp = UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    write(ArgumentText(text).integer(0), QVariant(stamp));
}

void TagFunctions::getTimeStamp(const QString &text)
{
    // Milliseconds since 1970 exceed 32 bits, hence the 64-bit value.
    write(ArgumentText(text).integer(0), QVariant(qlonglong(UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch())));
}
