#include "IOTTagReader.h"

#include "HMICustomService.h"
#include "IOTBytes.h"
#include "IOTProtocol.h"
#include "IOTRealTimeBatch.h"
#include "IOTTagInfo.h"
#include "IOTTagTable.h"

#include <QVariant>
#include <QtEndian>

#include <charconv>

namespace {

constexpr int kReadCountBytes = 2;
constexpr int kReadIdBytes = 4;
// An entry's validity byte, after the tag id and the name length.
constexpr int kReadValidityAt = 6;

// An integer's text as QVariant::toString gives it, written without a
// QString between: most IoT tags are numbers, read a hundred at a time.
template <typename T>
void appendNumberText(QByteArray *out, T number)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    IOTTagInfo::appendCounted(out, QByteArray::fromRawData(digits, int(end.ptr - digits)));
}

// The validity byte (0 for a tag whose connection is down) and the value's text.
void appendValidityAndText(QByteArray *out, int validityAt, const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int: appendNumberText(out, value.toInt()); return;
    case QMetaType::UInt: appendNumberText(out, value.toUInt()); return;
    case QMetaType::LongLong: appendNumberText(out, value.toLongLong()); return;
    case QMetaType::ULongLong: appendNumberText(out, value.toULongLong()); return;
    default: break;
    }
    const QString text = value.toString();
    if (text == QLatin1String("#####"))
        (*out)[validityAt] = 0;
    IOTTagInfo::appendCounted(out, text.toLocal8Bit());
}

} // namespace

IOTTagReader::IOTTagReader(const IOTTagTable &tags) : m_tags(tags)
{
    // Room for the largest answer once: the reads that follow allocate nothing.
    m_answer.reserve(IOTRealTimeBatch::kMaxBytes);
}

void IOTTagReader::answer(const QByteArray &request, QByteArray *out) const
{
    out->resize(0);
    appendLittleEndian<quint16>(out, 0);
    quint16 count = 0;
    const auto *ids = reinterpret_cast<const uchar *>(request.constData());
    for (int at = kReadCountBytes; at + kReadIdBytes <= request.size(); at += kReadIdBytes) {
        const qint32 id = qFromLittleEndian<qint32>(ids + at);
        if (!m_tags.contains(id))
            continue;
        const QVariant value = HMICustomService::tagValue(id);
        const int type = HMICustomService::tagDataType(id);
        const int start = out->size();
        appendLittleEndian<qint32>(out, id);
        appendLittleEndian<quint16>(out, 0);   // no name in a read answer
        out->append(char(1));
        out->append(char(type));
        IOTTagInfo::appendValue(out, type, value);
        appendValidityAndText(out, start + kReadValidityAt, value);
        // An entry that would overflow the frame ends the answer.
        if (out->size() > IOTRealTimeBatch::kMaxBytes) {
            out->resize(start);
            break;
        }
        ++count;
    }
    qToLittleEndian<quint16>(count, out->data());
}

bool IOTTagReader::answerAtOnce(const IOTPackage &package)
{
    if (package.command != kRequest)
        return false;
    answer(package.payload, &m_answer);
    IOTProtocol::instance()->packCmd(package.sequence, kAnswer, m_answer, 0);
    return true;
}
