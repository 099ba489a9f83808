/*
 * Parses the tag file from memory in one forward pass, each part starting where the previous one
 * stopped. readOnce() runs the parts and stops at the first that fails; fail() stores and logs the
 * error but leaves what was already collected in the output. read() may run the pass twice, since
 * an old format 1 project can turn out to hold 45-byte blocks, and so it works on the whole file
 * in memory.
 */
#include "TagTableReader.h"
#include "TagRecord.h"

#include "PanelDebug.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QFile>

namespace {

// Set by readRecords when the first record of a 44-byte reading has no
// name: the file was written with 45-byte blocks after all.
const char kWrongBlockSize[] = "first record has no name";

QString streamProblem(const QDataStream &in)
{
    switch (in.status()) {
    case QDataStream::ReadPastEnd: return QStringLiteral("file ends early");
    case QDataStream::ReadCorruptData: return QStringLiteral("corrupt data");
    default: return QStringLiteral("read error");
    }
}

} // namespace

TagTableReader::TagTableReader(const ShortVersionInfo &projectVersion) : m_projectVersion(projectVersion)
{
}

bool TagTableReader::hasIndexTagIds() const
{
    return m_projectVersion >= ShortVersionInfo::make(0, 8, 8, 15);
}

bool TagTableReader::hasShortRawBlocks() const
{
    return !(ShortVersionInfo::make(1, 0, 0, 4) < m_projectVersion);
}

bool TagTableReader::readFile(const QString &path, TagTableContents *out) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // readOnce(), which normally clears the output, is not reached on this path; without this
        // an earlier reading would remain.
        out->clear();
        return fail(out, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    }
    return read(file, out);
}

bool TagTableReader::read(QIODevice &device, TagTableContents *out) const
{
    return read(device.readAll(), out);
}

bool TagTableReader::read(const QByteArray &data, TagTableContents *out) const
{
    const bool tryShort = !m_forceLongRecords && hasShortRawBlocks();
    const bool ok = readOnce(data, tryShort ? TagRecord::ShortRawBlockSize : TagRecord::LongRawBlockSize, out);
    // The error text doubles as the signal to retry, so fail() must store it unchanged. Any other
    // failure of the short reading is final.
    if (!tryShort || out->formatVersion != 1 || out->error != QLatin1String(kWrongBlockSize))
        return ok;
    PANEL_DEBUG << "Tags.dat: 44-byte records do not fit, reading again with 45-byte records";
    const bool longOk = readOnce(data, TagRecord::LongRawBlockSize, out);
    // Set after the second pass because readOnce() clears the output at its start.
    out->longRecordsForced = true;
    return longOk;
}

bool TagTableReader::fail(TagTableContents *out, const QString &error)
{
    out->error = error;
    out->complete = false;
    PANEL_WARNING << "Tags.dat:" << error << "- kept" << out->tags.size() << "tags," << out->limits.size()
                  << "limits," << out->scalings.size() << "scalings";
    return false;
}

bool TagTableReader::readOnce(const QByteArray &data, int rawBlockSize, TagTableContents *out) const
{
    out->clear();
    QDataStream in(data);
    setProjectStreamVersion(in);
    in.setByteOrder(QDataStream::BigEndian);
    if (!readHeader(in, out) || !readRecords(in, rawBlockSize, out) || !readLimits(in, out)
        || !readScalings(in, out))
        return false;
    // Bytes left over mean the parts did not line up with the file; the reading counts as
    // incomplete, though its entries are kept.
    if (!in.atEnd())
        return fail(out, QStringLiteral("%1 unread bytes after the scaling table (wrong counts?)")
                             .arg(data.size() - in.device()->pos()));
    out->complete = true;
    return true;
}

bool TagTableReader::readHeader(QDataStream &in, TagTableContents *out) const
{
    qint32 count = 0;
    qint32 format = 0;
    in >> count;
    // A first number of 0 announces a format and the real count: 0, 2, 5 means format 2 with 5
    // tags. Any other first number is itself the count of a format 0 file.
    if (count == 0)
        in >> format >> count;
    if (in.status() != QDataStream::Ok)
        return fail(out, QStringLiteral("header: %1").arg(streamProblem(in)));
    out->formatVersion = format;
    out->declaredTagCount = count;
    if (!TagRecord::isKnownFormat(format))
        return fail(out, QStringLiteral("unknown record format %1").arg(format));
    if (count < 0)
        return fail(out, QStringLiteral("negative tag count %1").arg(count));
    return true;
}

bool TagTableReader::readRecords(QDataStream &in, int rawBlockSize, TagTableContents *out) const
{
    TagRecord record(out->formatVersion, rawBlockSize, hasIndexTagIds());
    const bool testFirstName = out->formatVersion == 1 && rawBlockSize == TagRecord::ShortRawBlockSize;
    // The atEnd() test lets a file cut exactly between two records leave the loop; the count check
    // below reports it.
    for (qint32 i = 0; i < out->declaredTagCount && !in.atEnd(); ++i) {
        in >> record;
        // Must come before the status test. Read as 44 bytes, a 45-byte block leaves its last byte
        // in front of the name length: with 0 there and a length of 5, the bytes 00 00 00 00 05
        // start with a length of 0, so the name is empty. A nonzero byte makes the length at least
        // 16777216; running past the end then also leaves the name empty, but with an error
        // status.
        if (testFirstName && i == 0 && record.definition.name.isEmpty())
            return fail(out, QLatin1String(kWrongBlockSize));
        if (in.status() != QDataStream::Ok)
            return fail(out, QStringLiteral("tag record %1 of %2: %3")
                                 .arg(i + 1).arg(out->declaredTagCount).arg(streamProblem(in)));
        // Skipped records count too, so files containing them still match the declared count
        // below.
        ++out->recordsRead;
        if (record.definition.addressText.isEmpty())
            ++out->skippedRecords;
        else
            out->tags.append(record.definition);
    }
    if (out->recordsRead < out->declaredTagCount)
        return fail(out, QStringLiteral("file ends after %1 of %2 tag records")
                             .arg(out->recordsRead).arg(out->declaredTagCount));
    return true;
}

bool TagTableReader::readLimits(QDataStream &in, TagTableContents *out) const
{
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return fail(out, QStringLiteral("limit table: %1").arg(streamProblem(in)));
    if (count < 0)
        return fail(out, QStringLiteral("negative limit count %1").arg(count));
    // No memory is reserved from the count, so a wrong large value does little: the loop ends at
    // the first entry that cannot be read.
    for (qint32 i = 0; i < count; ++i) {
        qint32 tagId = 0;
        TagLimit limit;
        in >> tagId >> limit;
        if (in.status() != QDataStream::Ok)
            return fail(out, QStringLiteral("limit entry %1 of %2: %3").arg(i + 1).arg(count).arg(streamProblem(in)));
        out->limits.append(qMakePair(tagId, limit));
    }
    return true;
}

bool TagTableReader::readScalings(QDataStream &in, TagTableContents *out) const
{
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return fail(out, QStringLiteral("scaling table: %1").arg(streamProblem(in)));
    if (count < 0)
        return fail(out, QStringLiteral("negative scaling count %1").arg(count));
    for (qint32 i = 0; i < count; ++i) {
        qint32 tagId = 0;
        TagScaling scaling;
        in >> tagId >> scaling;
        if (in.status() != QDataStream::Ok)
            return fail(out,
                        QStringLiteral("scaling entry %1 of %2: %3").arg(i + 1).arg(count).arg(streamProblem(in)));
        out->scalings.append(qMakePair(tagId, scaling));
    }
    return true;
}
