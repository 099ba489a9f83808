#ifndef CSVOUTPUTFILE_H
#define CSVOUTPUTFILE_H

#include <QFile>
#include <QString>
#include <QTextStream>

class QTextCodec;

// One exported CSV file being written: created (or emptied, or appended to)
// on open, written line by line through a text stream with the export's
// codec, closed and given the panel's local time. `line()` is a buffer that
// the writers refill for every row, so a row allocates nothing once the
// buffer has grown.
class CsvOutputFile
{
public:
    // `codec`: a name QTextCodec knows ("UTF-8", "GBK"); any other gives UTF-8.
    // `exportRoot`: the export's destination folder, where the time-stamp walk
    // ends on the panel's flash.
    CsvOutputFile(const QString &codec, const QString &exportRoot);
    ~CsvOutputFile();

    bool open(const QString &fileName, bool append = false);
    bool isOpen() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.fileName(); }

    QString &line() { return m_line; }
    // Writes `line()` (then empties it, keeping its capacity) or `text`, with "\n".
    void writeLine();
    void writeLine(const QString &text);
    // A write failed (disk full, size limit, medium gone).
    bool failed() const;
    // Flushes and closes; stamps the file unless `stamp` is false. False when
    // the last lines could not be written.
    bool close(bool stamp = true);

private:
    Q_DISABLE_COPY(CsvOutputFile)

    QFile m_file;
    QTextStream m_stream;
    QString m_line;
    QString m_exportRoot;
    QTextCodec *m_codec = nullptr;
};

#endif
