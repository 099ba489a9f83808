/*
 * Writes text lines to a file through a QTextStream in the chosen codec. Writers fill line() and
 * call writeLine(); errors can stay hidden in the stream's buffer until close(), so its result
 * decides whether the file is complete.
 */
#include "CsvOutputFile.h"

#include "ExportFileTime.h"
#include "PanelDebug.h"

#include <QTextCodec>

CsvOutputFile::CsvOutputFile(const QString &codec, const QString &exportRoot)
    : m_exportRoot(exportRoot)
{
    m_codec = QTextCodec::codecForName(codec.toLatin1());
    if (!m_codec)
        m_codec = QTextCodec::codecForName("UTF-8");
    m_line.reserve(256);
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
    const QIODevice::OpenMode mode = append ? (QIODevice::WriteOnly | QIODevice::Append)
                                            : (QIODevice::WriteOnly | QIODevice::Truncate);
    if (!m_file.open(mode)) {
        PANEL_DEBUG << "export file" << fileName << m_file.errorString();
        return false;
    }
    // a new device resets the stream's codec to the locale's
    m_stream.setDevice(&m_file);
    m_stream.setCodec(m_codec);
    m_stream.setGenerateByteOrderMark(false);
    m_stream.resetStatus();
    return true;
}

void CsvOutputFile::writeLine()
{
    m_line += QLatin1Char('\n');
    m_stream << m_line;
    m_line.resize(0);
}

void CsvOutputFile::writeLine(const QString &text)
{
    m_stream << text << QLatin1Char('\n');
}

bool CsvOutputFile::failed() const
{
    return m_stream.status() == QTextStream::WriteFailed;
}

bool CsvOutputFile::close(bool stamp)
{
    if (!m_file.isOpen())
        return false;
    // Pushes buffered text to the file first, so that a full disk shows up in the two checks that
    // follow.
    m_stream.flush();
    const bool written = !failed() && m_file.error() == QFileDevice::NoError;
    if (!written)
        PANEL_DEBUG << "export file" << m_file.fileName() << m_file.errorString();
    // The stream lets go of the file before it closes, and the time is stamped after closing, when
    // no write can change it again.
    m_stream.setDevice(nullptr);
    m_file.close();
    if (stamp)
        fixExportFileTime(m_file.fileName(), true, m_exportRoot);
    return written;
}
