/*
 * Formats log lines and appends them to a file that is opened at the first write and flushed after
 * each record. log hands its arguments to logArgs, which formats them for logText; logText and
 * logDataBuf both end in writeLine, which echoes, opens, writes and rotates. The private helpers
 * run with the mutex already held and must not call a public method that takes it, since the mutex
 * is not recursive.
 */
#include "TLoger.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>

#include <cstdarg>
#include <cstdio>

namespace {

const char *const kDefaultLevelNames[] = { "ERROR", "operation", "action", "log" };

QByteArray formatArgs(const char *format, va_list args)
{
    // Holds texts up to 511 bytes plus the terminator; vsnprintf returns the full length, so 512
    // or more goes to the second pass.
    char stackBuffer[512];
    va_list copy;
    // The first pass uses up the copy, which leaves args intact for the second.
    va_copy(copy, args);
    const int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
    va_end(copy);
    if (needed < 0)
        return QByteArray();
    if (size_t(needed) < sizeof stackBuffer)
        return QByteArray(stackBuffer, needed);
    QByteArray text(needed, '\0');
    std::vsnprintf(text.data(), size_t(needed) + 1, format, args);
    return text;
}

} // namespace

TLoger::TLoger()
{
    // Levels 4 to 7 start with an empty name and print as "[]" until setLevelName is called.
    for (int i = 0; i < 4; ++i)
        m_levelNames[i] = kDefaultLevelNames[i];
}

TLoger::TLoger(const QString &file) : TLoger()
{
    setFileName(file);
}

TLoger::~TLoger()
{
    QMutexLocker guard(&m_mutex);
    m_file.close();
}

void TLoger::setFileName(const QString &file)
{
    QMutexLocker guard(&m_mutex);
    m_file.close();
    m_file.setFileName(file);
}

QString TLoger::fileName() const
{
    QMutexLocker guard(&m_mutex);
    return m_file.fileName();
}

void TLoger::setLevelName(int level, const char *name)
{
    if (level < 0 || level >= kMaxLevels)
        return;
    QMutexLocker guard(&m_mutex);
    m_levelNames[level] = name ? QByteArray(name) : QByteArray();
}

QString TLoger::levelName(int level) const
{
    if (level < 0 || level >= kMaxLevels)
        return QString();
    QMutexLocker guard(&m_mutex);
    return QString::fromLatin1(m_levelNames[level]);
}

void TLoger::setLevel(int level)
{
    QMutexLocker guard(&m_mutex);
    m_level = level;
}

int TLoger::level() const
{
    QMutexLocker guard(&m_mutex);
    return m_level;
}

void TLoger::setMaxFileSize(qint64 bytes)
{
    QMutexLocker guard(&m_mutex);
    m_maxFileSize = bytes > 0 ? bytes : kDefaultMaxFileSize;
}

void TLoger::setEchoMod(int mode)
{
    QMutexLocker guard(&m_mutex);
    m_echoMode = mode;
}

void TLoger::log(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    logArgs(level, format, args);
    va_end(args);
}

void TLoger::logArgs(int level, const char *format, va_list args)
{
    if (!format)
        return;
    logText(level, QString::fromUtf8(formatArgs(format, args)));
}

void TLoger::logText(int level, const QString &text)
{
    QMutexLocker guard(&m_mutex);
    // With a threshold of 1, level 2 is dropped; a negative level is dropped whatever the
    // threshold.
    if (level < 0 || m_level < 0 || level > m_level)
        return;
    QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
    line += " [";
    line += level < kMaxLevels ? m_levelNames[level] : QByteArray::number(level);
    line += "] ";
    line += text.toUtf8();
    if (!line.endsWith('\n'))
        line += '\n';
    writeLine(line);
}

void TLoger::logDataBuf(const char *title, const void *data, int length)
{
    // There is no level here, so the threshold does not apply to dumps.
    QMutexLocker guard(&m_mutex);
    QByteArray text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
    text += ' ';
    text += title ? title : "";
    text += " (" + QByteArray::number(qMax(length, 0)) + " bytes)\n";
    const auto *bytes = static_cast<const quint8 *>(data);
    // Null data leaves just the title line; 20 bytes give a row of 16 and a row of 4.
    for (int i = 0; bytes && i < length; i += 16) {
        const int n = qMin(16, length - i);
        text += QByteArray(reinterpret_cast<const char *>(bytes + i), n).toHex(' ').toUpper();
        text += '\n';
    }
    writeLine(text);
}

bool TLoger::ensureOpen()
{
    if (m_file.isOpen())
        return true;
    if (m_file.fileName().isEmpty())
        return false;
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void TLoger::rotateIfFull()
{
    // Tested after the write, so the file may pass the limit by its last record; the next
    // writeLine opens a new file.
    if (m_file.size() < m_maxFileSize)
        return;
    const QString name = m_file.fileName();
    m_file.close();
    // QFile::rename does not overwrite, so the older ".1" has to go first.
    QFile::remove(name + QStringLiteral(".1"));
    QFile::rename(name, name + QStringLiteral(".1"));
}

void TLoger::writeLine(const QByteArray &line)
{
    if (m_echoMode == 1)
        std::fputs(line.constData(), stderr);
    if (!ensureOpen())
        return;
    m_file.write(line);
    m_file.flush();
    rotateIfFull();
}
