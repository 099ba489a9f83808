#ifndef RETAINEDDATAFILE_H
#define RETAINEDDATAFILE_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <mutex>

// The retained word area on disk: "<dir>/rw.dat", with the file it replaced
// kept as "<dir>/rw.dat_bak". Image format (Qt 4.8 data stream, big-endian):
// int32 N, then a byte array of N bytes (uint32 length, then the bytes).
//
// A save never touches the current file in place: the image goes to a
// temporary file, is flushed to disk, the current "rw.dat" is renamed to
// "rw.dat_bak" and the temporary file renamed to "rw.dat". A power cut at any
// moment leaves either the old or the new image readable. Saves from several
// threads (timer, file-system sync, power-down handler) are serialised, also
// across objects.
class RetainedDataFile
{
public:
    static constexpr int RetainedBytes = 0x40000;               // the retained word area
    static constexpr int ImageHeaderBytes = 8;
    static constexpr int ImageBytes = ImageHeaderBytes + RetainedBytes; // 262152

    // `directory`: the panel's data directory (HMIFunctionPath(7) by default).
    explicit RetainedDataFile(const QString &directory = defaultDirectory());

    static QString defaultDirectory();

    QString filePath() const;   // "<dir>/rw.dat"
    QString backupPath() const; // "<dir>/rw.dat_bak"

    // The retained bytes of "rw.dat"; when that file is missing, short,
    // oversized or inconsistent, those of "rw.dat_bak"; else an empty array.
    // A temporary file left by a cut save is no candidate: it is removed.
    QByteArray load() const;
    // Writes `retained` (1 to RetainedBytes bytes) as the new "rw.dat".
    // False (and errorString() set) when nothing was replaced.
    bool save(const QByteArray &retained);
    QString errorString() const;

    // The image of `retained` as it is stored (and sent over the power-down link).
    static QByteArray encodeImage(const QByteArray &retained);
    // The retained bytes of an image; false for anything but a complete,
    // consistent image of 1 to RetainedBytes bytes.
    static bool decodeImage(const QByteArray &image, QByteArray *retained);

private:
    QByteArray loadFile(const QString &path) const;
    bool writeTemporary(const QString &path, const QByteArray &image);
    bool currentFileIsSound() const;
    void removeLeftoverTemporary() const;
    void setError(const QString &text);

    // One lock for the process: every object saving into the same folder
    // shares the temporary file, so saves must never overlap.
    static std::mutex &saveLock();

    QString m_directory;
    QString m_error;
};

#endif
