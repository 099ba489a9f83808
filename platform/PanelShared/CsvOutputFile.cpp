/*
 * Gathers encoded rows in one byte buffer and hands them to an unbuffered file in blocks of at
 * least 64 KiB, with a smaller last one. Each row is encoded, ended with a newline and followed by
 * a size check, so a row is not split between two writes. The first failed write sets a flag that
 * lasts until the next open(), and later bytes are dropped. close() writes what is left and
 * reports whether the file took it all.
 */
#include "CsvOutputFile.h"

#include "ExportFileTime.h"
#include "PanelDebug.h"
#include "Utf8Append.h"

namespace {

// Bytes gathered before one write to the file.
constexpr int kFlushBytes = 64 * 1024;

// UTF-16 to UTF-8 for well-formed text; false (nothing promised about `out`)
// at an unpaired surrogate, which the codec then replaces as it always did.
bool appendUtf8(QByteArray &out, const QChar *text, int size)
{
    const QChar *const end = text + size;
    for (const QChar *at = text; at != end; ++at) {
        if (!::appendUtf8(out, at, end))
            return false;
    }
    return true;
}

} // namespace

CsvOutputFile::CsvOutputFile(const QString &codec, const QString &exportRoot)
    : m_exportRoot(exportRoot)
    , m_state(new QTextCodec::ConverterState(QTextCodec::IgnoreHeader))
{
    m_codec = QTextCodec::codecForName(codec.toLatin1());
    if (!m_codec)
        m_codec = QTextCodec::codecForName("UTF-8");
    // 106 is the registered MIB number of UTF-8, so an unknown codec name that fell back to UTF-8
    // takes the direct path too.
    m_utf8 = m_codec->mibEnum() == 106;
    m_line.reserve(256);
    // The size is tested only after a whole row: 65,500 bytes plus a 200-byte row pass the limit,
    // and the spare room avoids a reallocation.
    m_out.reserve(kFlushBytes + 4096);
    m_utf8Line.reserve(256);
}

CsvOutputFile::~CsvOutputFile()
{
    if (m_file.isOpen())
        close();
}

bool CsvOutputFile::open(const QString &fileName, bool append)
{
    if (m_file.isOpen())
        close();
    m_file.setFileName(fileName);
    // the buffer here is the only one: QFile's own would copy every byte again
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
                                     | (append ? QIODevice::Append : QIODevice::Truncate);
    if (!m_file.open(mode)) {
        PANEL_DEBUG << "export file" << fileName << m_file.errorString();
        return false;
    }
    fixExportFileTime(fileName, true, m_exportRoot);
    m_out.resize(0);
    m_utf8Line.resize(0);
    // a codec's state belongs to one file
    m_state.reset(new QTextCodec::ConverterState(QTextCodec::IgnoreHeader));
    m_failed = false;
    return true;
}

void CsvOutputFile::encode(const QChar *text, int size)
{
    if (m_utf8) {
        const int before = m_out.size();
        if (appendUtf8(m_out, text, size))
            return;
        // Part of the row may already be in the buffer when the lone surrogate is met; without
        // this cut it would appear twice.
        m_out.resize(before);
    }
    m_out += m_codec->fromUnicode(text, size, m_state.get());
}

void CsvOutputFile::writeLine()
{
    m_line += QLatin1Char('\n');
    encode(m_line.constData(), m_line.size());
    m_line.resize(0);
    flushIfFull();
}

void CsvOutputFile::writeLine(const QString &text)
{
    encode(text.constData(), text.size());
    m_out += '\n';
    flushIfFull();
}

void CsvOutputFile::writeUtf8Line()
{
    // With UTF-8 output utf8Line() is m_out itself, so the row is already in place and only its
    // end is missing.
    if (m_utf8) {
        m_out += '\n';
    } else {
        m_utf8Line += '\n';
        const QString text = QString::fromUtf8(m_utf8Line);
        encode(text.constData(), text.size());
        m_utf8Line.resize(0);
    }
    flushIfFull();
}

void CsvOutputFile::flushIfFull()
{
    if (m_out.size() >= kFlushBytes)
        flush();
}

void CsvOutputFile::flush()
{
    if (m_out.isEmpty() || !m_file.isOpen())
        return;
    // A short write counts as a failure as well.
    if (!m_failed && m_file.write(m_out) != m_out.size())
        m_failed = true;
    m_out.resize(0);
}

bool CsvOutputFile::close(bool stamp)
{
    if (!m_file.isOpen())
        return false;
    flush();
    const bool written = !m_failed && m_file.error() == QFileDevice::NoError;
    if (!written)
        PANEL_DEBUG << "export file" << m_file.fileName() << m_file.errorString();
    m_file.close();
    if (stamp)
        fixExportFileTime(m_file.fileName(), true, m_exportRoot);
    return written;
}
