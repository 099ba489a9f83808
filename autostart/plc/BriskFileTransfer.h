#ifndef BRISKFILETRANSFER_H
#define BRISKFILETRANSFER_H

#include "G5MFileTransfer.h"
#include "PLCUpgradeDlg.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

// The network transfer of the small-PLC (BRISK) line: operation 15 sends a
// program (".down", ".updown") or a controller firmware (".upgrade"),
// operation 16 fetches the program back. The frames, link and upload
// sequence are the G5M transfer's; blocks are larger, and every file is
// checked against the connected controller before anything is sent: its
// size, the project type inside a program, the maker, CRC-32, model and
// version inside a firmware. After a firmware the controller restarts:
// the transfer waits for it on the worker thread (the wait window shown on
// the GUI thread) for at most a minute.
class BriskFileTransfer : public G5MFileTransfer
{
    Q_OBJECT

public:
    enum Operation { BriskDownload = 15, BriskUpload = 16 };
    static constexpr qint64 kMaxFileSize = 0x3200000;
    static constexpr int kBlock = 6144;
    static constexpr int kUploadBlock = 1024;

    explicit BriskFileTransfer(QObject *parent = nullptr);
    ~BriskFileTransfer() override;

    int execute() override;
    int checkDeviceInfo(const PlcTransferFrame *sent, const PlcTransferFrame *reply) override;
    int download() override;
    int sendFile() override;
    int runOperation() override;
    int uploadFile() override;

    // GUI thread only.
    PLCUpgradeDlg *upgradeDlg() const { return m_upgradeDlg; }

    // "a.b.c.d" as a << 18 | b << 12 | c << 4 | d; 0 without three dots.
    static quint32 versionWord(const QString &text);
    // The controller's version in a device-information frame.
    static QString versionOf(const PlcTransferFrame &info);
    // Whether a file made for `fileModel` suits a controller of `connected`.
    static bool modelsMatch(const QString &connected, const QString &fileModel);
    // The upgrade-state word: 100 done, a percentage, or 0xFFFFFFFF.
    static quint32 decodeUpgradeState(quint32 word);

protected:
    int blockSize() const override { return kBlock; }
    int uploadBlockSize() const override { return kUploadBlock; }
    int maxReplyBytes() const override { return 1042; }
    bool hidesBarAtOnce() const override { return true; }
    bool answersItself() const override { return false; }
    bool asksBeforeOverwrite() const override { return false; }

private:
    // The file checks (worker thread); 0 or the result code.
    int checkFile();
    bool sizeFits() const;
    bool projectTypeMatches(int form);
    bool firmwareFileValid();
    bool firmwareIdentity();
    bool modelAccepted();
    bool versionAccepted();
    int waitForUpgrade();
    void showUpgradeWindow(bool show);

    QString m_suffix;
    QString m_fileModel;
    quint32 m_fileVersion = 0;
    // Read on the GUI thread only; the main widget may take it first.
    QPointer<PLCUpgradeDlg> m_upgradeDlg;
};

#endif
