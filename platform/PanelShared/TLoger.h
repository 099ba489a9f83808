#ifndef TLOGER_H
#define TLOGER_H

#include "PanelSharedGlobal.h"
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <cstdarg>
#include <limits>

// A file logger: one line per call, "yyyy-MM-dd hh:mm:ss.zzz [LEVEL] text".
// The file is written exactly where told: callers resolve board paths with
// UtilsHelper::boardPath. Lines of a level above the threshold are dropped.
// When the file outgrows its size limit it is renamed to "<file>.1" and a new
// one is started. Safe to share between threads.
class PANELSHARED_EXPORT TLoger
{
public:
    static constexpr int kMaxLevels = 8;
    static constexpr qint64 kDefaultMaxFileSize = 10 * 1024 * 1024;

    TLoger();
    explicit TLoger(const QString &file);
    ~TLoger();
    TLoger(const TLoger &) = delete;
    TLoger &operator=(const TLoger &) = delete;

    void setFileName(const QString &file);
    QString fileName() const;
    void setLevelName(int level, const char *name);
    QString levelName(int level) const;
    // Lines above this level are dropped; -1 drops every line.
    void setLevel(int level);
    int level() const;
    // The two configuration words: the size limit of the file in bytes
    // (0 keeps the default) and the echo mode (1 also writes to stderr).
    void setMaxFileSize(qint64 bytes);
    void setEchoMod(int mode);

    void log(int level, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
    // The same for a caller's own printf-like function, with its arguments.
    void logArgs(int level, const char *format, va_list args) Q_ATTRIBUTE_FORMAT_PRINTF(3, 0);
    void logText(int level, const QString &text);
    // A title line, then the bytes in hex, 16 per line.
    void logDataBuf(const char *title, const void *data, int length);

private:
    void writeLine(const QByteArray &line);
    bool ensureOpen();
    void rotateIfFull();

    mutable QMutex m_mutex;
    QFile m_file;
    QByteArray m_levelNames[kMaxLevels];
    int m_level = std::numeric_limits<int>::max();
    qint64 m_maxFileSize = kDefaultMaxFileSize;
    int m_echoMode = 0;
};

#endif
