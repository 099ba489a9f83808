#ifndef CSVOUTPUTFILE_H
#define CSVOUTPUTFILE_H

#include "PanelSharedGlobal.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTextCodec>

#include <memory>

// One exported CSV file being written: created (or emptied, or appended to)
// on open, written line by line in the export's codec through one reused
// byte buffer, closed and given the panel's local time. `line()` and
// `utf8Line()` are buffers the writers refill for every row, so a row
// allocates nothing once the buffers have grown.
class PANELSHARED_EXPORT CsvOutputFile
{
public:
    // `codec`: a name QTextCodec knows ("UTF-8", "GBK"); any other gives UTF-8.
    // `exportRoot`: the export's destination folder, where the time-stamp walk
    // ends on the panel's flash.
    CsvOutputFile(const QString &codec, const QString &exportRoot);
    ~CsvOutputFile();

    // Creating the file changes its folder's time to the kernel's (UTC): the
    // folders above are given the panel's local time at once, so a file tree
    // never lists them in UTC while the export runs.
    bool open(const QString &fileName, bool append = false);
    bool isOpen() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.fileName(); }

    QString &line() { return m_line; }
    // Writes `line()` (then empties it, keeping its capacity) or `text`, with "\n".
    void writeLine();
    void writeLine(const QString &text);

    // A line given as UTF-8 bytes, for writers that read the stored text as
    // it is: fill `utf8Line()` with one row (no "\n"), then `writeUtf8Line()`.
    QByteArray &utf8Line() { return m_utf8 ? m_out : m_utf8Line; }
    void writeUtf8Line();

    // A write failed (disk full, size limit, medium gone).
    bool failed() const { return m_failed; }
    // Flushes and closes; stamps the file unless `stamp` is false. False when
    // the last lines could not be written.
    bool close(bool stamp = true);

private:
    Q_DISABLE_COPY(CsvOutputFile)

    void encode(const QChar *text, int size);
    void flushIfFull();
    void flush();

    QFile m_file;
    QString m_line;
    QByteArray m_out;      // encoded bytes not yet written
    QByteArray m_utf8Line; // a UTF-8 row on its way to another codec
    QString m_exportRoot;
    QTextCodec *m_codec = nullptr;
    std::unique_ptr<QTextCodec::ConverterState> m_state;
    bool m_utf8 = true;
    bool m_failed = false;
};

#endif
