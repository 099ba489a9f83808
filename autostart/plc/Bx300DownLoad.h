#ifndef BX300DOWNLOAD_H
#define BX300DOWNLOAD_H

#include "PlcBarPace.h"
#include "PlcTransferLink.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class DlgLoaderProgress;
class FileCrc32;
class QFile;

// A user file moved between the panel and a BX300 controller over its file
// service (TCP 10855, Bx300FileFrame): downloadFile() sends a local file,
// uploadFile() fetches a file of the controller's user-file folder. One
// object serves one transfer. The exchange runs on a worker thread while the
// caller waits with its event loop running; DlgLoaderProgress shows the way.
class Bx300DownLoad : public QWidget
{
    Q_OBJECT

public:
    Bx300DownLoad(QWidget *parent, const QString &ip);
    ~Bx300DownLoad() override;

    // Streams `path` to the controller; on failure `error` holds the text
    // (or stays empty where there is none).
    bool downloadFile(const QString &path, QString &error);
    // Fetches the controller's "/bx300-nand/usrdownload/<remoteName>" into
    // `localPath`; the file there changes only when the whole file came.
    bool uploadFile(const QString &remoteName, const QString &localPath);
    // Opens the link.
    bool isConnected();

    static constexpr int kMaxDownloadSize = 0x500000;
    static constexpr int kBlock = 512;
    static constexpr int kUploadBlock = 600;

private:
    bool sendDownload(QFile &file, QString &error);
    bool fetchUpload(const QString &remoteName, const QString &localPath);
    // One frame out, one reply frame in (its length, or <= 0).
    int exchange(int frameLength);
    // One reply frame, its CRC and end mark checked: its length, or -1.
    int readReply();
    // The data frame of the file's next `length` bytes, summed into `crc`,
    // laid in the send buffer: its length, or -1.
    int dataFrame(QFile &file, FileCrc32 &crc, int length);
    bool shortReplyOk(int replyLength) const;
    void showBar();
    void progress(int value);
    void endBar(bool success);

    PlcTransferLink m_link;
    QString m_fileName;
    QPointer<DlgLoaderProgress> m_bar;
    uchar m_tx[700];
    uchar m_rx[700];
    PlcBarPace m_barPace; // worker thread
};

#endif
