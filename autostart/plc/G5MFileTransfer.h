#ifndef G5MFILETRANSFER_H
#define G5MFILETRANSFER_H

#include "PlcBarPace.h"
#include "PlcTransferFrame.h"
#include "PlcTransferLink.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class TransferProgressBar;
class UserMessageDlg;

// One network PLC transfer with a controller of the G5M series (TCP 12939,
// PlcTransferFrame): operation 13 sends a program or a firmware file from a
// removable disk, 14 fetches the program back onto it. The page sets the
// operation, the file or folder and the address (for an upload also the
// name and password), calls execute() and deletes the object.
//
// The exchange runs on a worker thread while execute() waits with the event
// loop running (PlcTransferWorker); the questions come back to the GUI
// thread blocking-queued, the bar's moves queued. Every failure is one
// result code, shown once at the end.
class G5MFileTransfer : public QObject
{
    Q_OBJECT

public:
    enum Operation { G5mDownload = 13, G5mUpload = 14 };
    // Controller registers.
    static constexpr quint32 kRunState = 0xFF000000u;
    static constexpr quint32 kUpdateState = 0xFF000010u;
    static constexpr quint32 kFirmwareUpdate = 0xFFA00000u;
    static constexpr int kMaxProgramSize = 10485760;

    explicit G5MFileTransfer(QObject *parent = nullptr);
    ~G5MFileTransfer() override;

    void setOperation(int operation) { m_operation = operation; }
    void setFilePath(const QString &path) { m_filePath = path; }

    QString ipAddress;
    QString remoteFileName;
    QString password;

    // The whole transfer and its result box; the result code.
    virtual int execute();
    virtual int sendFileHeader(const QByteArray &name, int size);
    virtual int requestUpload();
    virtual int sendBlock(const void *data, int length, int index);
    // One block of an upload: 0 with `data` pointing at the block (valid
    // until the next exchange), or an error code.
    virtual int receiveBlock(const uchar **data, int *length);
    virtual int checkDeviceInfo(const PlcTransferFrame *sent, const PlcTransferFrame *reply);
    virtual int download();
    virtual int sendFile();
    virtual int runOperation();
    virtual int uploadFile();

    int operation() const { return m_operation; }
    QString filePath() const { return m_filePath; }
    QString uploadTarget() const { return m_uploadTarget; }
    int runState() const { return m_runState; }
    UserMessageDlg *messageDlg() const { return m_messageDlg; }
    TransferProgressBar *progressBar() const { return m_progressBar; }

    // The update-state word of a program update: 100 done, a percentage,
    // 200 + an error code, or 0xFFFFFFFF.
    static quint32 decodeUpdateState(quint32 word);
    // The model named in a device-information frame.
    static QByteArray modelOf(const PlcTransferFrame &info);
    // The 64-byte payload of a log-in.
    static void loginPayload(uchar out[64], const QString &password);

protected:
    // Link and exchanges (worker thread).
    bool connectLink();
    void disconnectLink();
    bool linkOpen() const;
    int request(quint8 kind, quint8 command, const void *payload, int payloadLength, int expected);
    // The halves of a request: the frame sent (0, or 505, 507), then its
    // reply read and interpreted.
    int post(quint8 kind, quint8 command, const void *payload, int payloadLength);
    int awaitReply(int expected);
    // A block's frame sent, its reply not read yet.
    int postBlock(const void *data, int length, int index);
    int openRequest();
    int login();
    int readRegister(quint32 address, quint32 count);
    int writeRegister(quint32 address, quint32 count, quint32 value);
    int uploadSequence();
    // Stops a running controller (asked first unless `askFirst` is false).
    int stopRunning(bool askFirst);
    // Polls the program update to its end.
    int pollProgramUpdate();
    // The end of a program download: "Download finished!" and the start.
    int finishDownload(bool ask);
    // The file request for `name` and the blocks of the file, streamed.
    int streamFile(const QString &remoteName, qint64 sizeLimit);
    int fetchBlocks(int blockSize);
    bool checkUpgradeFile(const QString &path);
    void handOverUpgrade();

    // The operator (GUI thread, from the worker).
    int ask(int kind);
    bool askOverwrite(const QString &target);
    void barStart(int maximum);
    void barValue(int value);
    void barEnd(bool soon);

    virtual int blockSize() const { return 512; }
    virtual int uploadBlockSize() const { return 512; }
    virtual int maxReplyBytes() const { return 530; }
    // Whether a file sent whole takes its bar away at once.
    virtual bool hidesBarAtOnce() const { return false; }
    // Questions answered Yes without asking (the combined panel and controller).
    virtual bool answersItself() const;
    // Whether an upload asks before it replaces a file of the disk.
    virtual bool asksBeforeOverwrite() const { return true; }

    PlcTransferFrame lastRequest() const { return PlcTransferFrame(m_tx, m_txLength); }
    PlcTransferFrame lastReply() const { return PlcTransferFrame(m_rx, m_rxLength); }
    QString suffixOf(const QString &path) const;
    QString nameOf(const QString &path) const;

    int m_operation = 0;
    int m_sequence = 0;
    int m_runState = -1;
    int m_userAnswer = 0;
    quint32 m_updateState = 0;
    int m_endFlag = -1;
    quint32 m_remoteFileSize = 0;
    QString m_filePath;
    QString m_uploadTarget;
    PlcTransferLink m_link;
    UserMessageDlg *m_messageDlg;
    TransferProgressBar *m_progressBar;

private:
    int readReply();
    int interpretReply(int expected);

    static constexpr int kTxCapacity = PlcTransferFrame::kHeaderSize + 8 + 6144;
    static constexpr int kRxCapacity = 1042;
    uchar m_tx[kTxCapacity];
    uchar m_rx[kRxCapacity];
    int m_txLength = 0;
    int m_rxLength = 0;
    // The bar's range and its pace (worker thread).
    int m_barMaximum = 1;
    PlcBarPace m_barPace;
};

#endif
