/*
 * Sends projects and firmware to a controller, fetches files from it and answers with numeric
 * result codes. execute() runs connect, operation and disconnect through the transfer worker. A
 * download checks the file against the connected controller, stops the controller, sends the file
 * and starts the update by a register write. A project then has its update polled, while a
 * firmware is followed through the controller's restart. In most steps 0 means go on, but a
 * register read must answer 513 and a register write 515.
 */
#include "BriskFileTransfer.h"

#include "DataChecker.h"
#include "ExportFileTime.h"
#include "HMIMetaInfo.h"
#include "PlcTransferWorker.h"
#include "PlcWaits.h"
#include "UserMessageDlg.h"
#include "UserSelectPopup.h"
#include "UtilsHelper.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>

namespace {

constexpr int kMakerOffset = 32;
constexpr int kModelLengthOffset = 41;
constexpr int kFileModelOffset = 45;
const char kMaker[] = "Velantra";
const char kNewVersion[] = "4.5.0.0";

// Only the model lists are searched; the series names serve as keys and are compared with nothing.
const QHash<QString, QStringList> &seriesModels()
{
    static const QHash<QString, QStringList> series {
        { QStringLiteral("Brisk300Series"), { "G6F", "G6FQ", "G6FT" } },
        { QStringLiteral("Brisk500Series"), { "G6M", "G6MB16", "G6MB8", "G6FB16", "G6FB8" } },
    };
    return series;
}

// A row is read in two ways by modelsMatch(): for a series controller the key is the file's model
// and the set holds the controllers that take it, for others the key is the controller and the set
// holds the file models.
const QHash<QString, QSet<QString>> &compatibleModels()
{
    static const QHash<QString, QSet<QString>> table {
        { "G0M-ZQ", { "G0M-ZQ" } },
        { "G1N-ZQ", { "G1N-ZQ" } },
        { "G1M-ZQ", { "G1M-ZQ" } },
        { "G2F-ZQ", { "G2F-ZQ", "G2N-ZQ" } },
        { "G2N-ZQ", { "G2F-ZQ", "G2N-ZQ" } },
        { "G2F-1010-ZQ", { "G2F-1010-ZQ", "G2N-1010-ZQ" } },
        { "G2N-1010-ZQ", { "G2F-1010-ZQ", "G2N-1010-ZQ" } },
        { "G2M-ZQ", { "G2M-ZQ" } },
        { "G3N", { "G3N" } },
        { "G3M", { "G3M" } },
        { "G3M-RN", { "G3M-RN" } },
        { "G5M", { "G5M", "G530" } },
        { "G5M-B8", { "G5M-B8" } },
        { "G5M-B16", { "G5M-B16" } },
        { "G530", { "G5M", "G530" } },
        { "G6M", { "G6M", "G6MB16", "G6MB8" } },
        { "G6F", { "G6F", "G6FB16", "G6FB8", "G6FQ", "G6FT" } },
        { "IOT-RZ", { "IOT-RZ" } },
    };
    return table;
}

bool inSeries(const QString &model)
{
    for (const QStringList &models : seriesModels()) {
        if (models.contains(model))
            return true;
    }
    return false;
}

// Cuts at the first zero byte; bytes without one are kept whole, as qstrnlen stops at the given
// size.
QByteArray zeroEnded(const QByteArray &bytes)
{
    return QByteArray(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

} // namespace

// The window gets the main widget as its parent, not this object, so the destructor deletes it.
BriskFileTransfer::BriskFileTransfer(QObject *parent)
    : G5MFileTransfer(parent), m_upgradeDlg(new PLCUpgradeDlg(HMIMetaInfo::mainWidget()))
{
    m_upgradeDlg->hide();
}

BriskFileTransfer::~BriskFileTransfer()
{
    delete m_upgradeDlg;
}

quint32 BriskFileTransfer::versionWord(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    return parts.at(0).toUInt() << 18 | parts.at(1).toUInt() << 12 | parts.at(2).toUInt() << 4 | parts.at(3).toUInt();
}

QString BriskFileTransfer::versionOf(const PlcTransferFrame &info)
{
    if (info.length() < 114)
        return QString();
    const uchar *v = info.bytes() + 110;
    return QStringLiteral("%1.%2.%3.%4").arg(v[3]).arg(v[2]).arg(v[1]).arg(v[0]);
}

// Equal names match even when the table lacks them. A G6FQ controller takes a G6F file, as the G6F
// row lists G6FQ; a G6M controller refuses a G6MB16 file, as no row has that key.
bool BriskFileTransfer::modelsMatch(const QString &connected, const QString &fileModel)
{
    if (connected == fileModel)
        return true;
    // A series controller is looked up by the file's model, others by their own.
    const bool series = inSeries(connected);
    const QString key = series ? fileModel : connected;
    const QString value = series ? connected : fileModel;
    return compatibleModels().value(key).contains(value);
}

// Bit 0 means done and wins over the rest. With bit 15 set the upper half is the state: 0x00328000
// gives 50, which keeps waitForUpgrade() polling. With neither bit the result is above 100 and
// ends the wait with 511.
quint32 BriskFileTransfer::decodeUpgradeState(quint32 word)
{
    if (word & 0x1u)
        return 100;
    if (word & 0x8000u)
        return word >> 16;
    return 0xFFFFFFFFu;
}

// ---- the operations ----

int BriskFileTransfer::execute()
{
    m_suffix = suffixOf(m_operation == BriskUpload ? remoteFileName : m_filePath);
    int result = 500;
    // The lambda writes to the local result by reference, so run() must not return before the
    // lambda has ended. The link is closed after a failed connect too.
    PlcTransferWorker::run([this, &result] {
        result = connectLink() ? runOperation() : 500;
        disconnectLink();
    });
    showUpgradeWindow(false);
    // A firmware that went in has said so already.
    if (m_suffix != QLatin1String("upgrade") || result != 0) {
        m_messageDlg->setResultCode(result);
        m_messageDlg->showMessage(UserMessageDlg::Result);
    }
    return result;
}

int BriskFileTransfer::runOperation()
{
    switch (m_operation) {
    case BriskDownload:
        return download();
    case BriskUpload:
        return uploadSequence();
    default:
        return 0;
    }
}

// A reply belongs to its request only when protocol, kind and sequence all agree; 505 stands for a
// missing or invalid frame, 506 for a mismatch.
int BriskFileTransfer::checkDeviceInfo(const PlcTransferFrame *sent, const PlcTransferFrame *reply)
{
    if (!sent || !reply || !sent->isValid() || !reply->isValid())
        return 505;
    if (reply->protocol() != sent->protocol() || reply->kind() != sent->kind() || reply->sequence() != sent->sequence())
        return 506;
    return 0;
}

int BriskFileTransfer::download()
{
    if (!QFileInfo(m_filePath).isFile())
        return 501;
    if (nameOf(m_filePath).isEmpty())
        return 502;
    m_suffix = suffixOf(m_filePath);
    // All checks come before stopRunning(), so a refused file leaves the controller as it was.
    int result = checkFile();
    if (result != 0)
        return result;
    result = openRequest();
    if (result != 0)
        return result;
    result = readRegister(kRunState, 1);
    if (result != 513)
        return result;
    result = stopRunning(true);
    if (result != 0)
        return result;
    result = sendFile();
    if (result != 0)
        return result;
    const bool upgrade = m_suffix == QLatin1String("upgrade");
    // Writing 1 starts the update, which needs the complete file in place; the suffix decides
    // which register is written.
    result = writeRegister(upgrade ? kFirmwareUpdate : kUpdateState, 4, 1);
    if (result != 515)
        return result;
    if (!upgrade) {
        result = pollProgramUpdate();
        return result != 0 ? result : finishDownload(true);
    }
    result = waitForUpgrade();
    showUpgradeWindow(false);
    if (result == 0)
        ask(UserMessageDlg::UpgradeDone);
    return result;
}

// Tests the file itself before anything is asked of the controller. A wrong project type gives 519
// for "down" and 520 for "updown"; a damaged firmware gives 521, one that does not suit the
// controller 522.
int BriskFileTransfer::checkFile()
{
    if (m_suffix == QLatin1String("down") || m_suffix == QLatin1String("updown")) {
        const int form = m_suffix == QLatin1String("down") ? 0 : 1;
        // The temporary file object closes at once: this only tests that the file can be read.
        if (!QFile(m_filePath).open(QIODevice::ReadOnly))
            return 503;
        if (!sizeFits())
            return 504;
        return projectTypeMatches(form) ? 0 : 519 + form;
    }
    if (m_suffix != QLatin1String("upgrade"))
        return 512;
    if (!QFile(m_filePath).open(QIODevice::ReadOnly))
        return 503;
    if (!sizeFits())
        return 504;
    if (!firmwareFileValid())
        return 521;
    // The order matters: firmwareIdentity() fills m_fileModel and m_fileVersion, which the next
    // two compare.
    return firmwareIdentity() && modelAccepted() && versionAccepted() ? 0 : 522;
}

bool BriskFileTransfer::sizeFits() const
{
    return QFileInfo(m_filePath).size() <= kMaxFileSize;
}

bool BriskFileTransfer::projectTypeMatches(int form)
{
    // The project's controller type: a length byte, then the text.
    const int lengthAt = form == 0 ? 35 : 37;
    // Both forms end at the same place: 35 + 2 + 28 and 37 + 2 + 26 are 65 bytes. The text starts
    // two bytes after the length byte.
    const int bound = form == 0 ? 28 : 26;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(lengthAt + 2 + bound);
    if (head.size() < 64)
        return false;
    const int length = uchar(head.at(lengthAt));
    const QByteArray type = head.mid(lengthAt + 2, length);
    // mid() shortens silently at the end of the data, so the size comparison catches a text that
    // is cut off.
    if (length > bound || type.size() != length)
        return false;
    if (openRequest() != 0)
        return false;
    // The type must equal the controller's model exactly; the compatibility table counts for
    // firmware only.
    const PlcTransferFrame reply = lastReply();
    return reply.length() == PlcTransferFrame::kDeviceInfoSize && reply.command() == PlcTransferFrame::DataReply
        && modelOf(reply) == type;
}

bool BriskFileTransfer::firmwareFileValid()
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 30)
        return false;
    const qint64 size = file.size();
    // Summed block by block: a firmware is never held whole.
    QByteArray block(65536, Qt::Uninitialized);
    quint32 crc = DataChecker::kCrc32Start;
    qint64 done = 0;
    // The last four bytes hold the CRC and stay out of the sum. A file of 100000 bytes is summed
    // as 65536 and 34460 bytes, and the second call carries the flag for the final block.
    while (done < size - 4) {
        const int want = int(qMin<qint64>(block.size(), size - 4 - done));
        if (file.read(block.data(), want) != want)
            return false;
        crc = DataChecker::crc32(crc, block.constData(), unsigned(want), done + want == size - 4);
        done += want;
    }
    uchar tail[4];
    if (file.read(reinterpret_cast<char *>(tail), 4) != 4 || PlcTransferFrame::le32(tail) != crc)
        return false;
    file.seek(kMakerOffset);
    // sizeof counts the closing zero, so nine bytes must match, up to the model length at offset
    // 41.
    return file.read(sizeof kMaker) == QByteArray(kMaker, sizeof kMaker);
}

bool BriskFileTransfer::firmwareIdentity()
{
    if (!firmwareFileValid())
        return false;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    file.seek(kModelLengthOffset);
    const QByteArray word = file.read(4);
    if (word.size() != 4)
        return false;
    // The length comes from the file and may be any 32-bit value; the sum below is made in 64 bits
    // so that it cannot wrap past the bounds check. A length of 4 puts the version at offset 53.
    const quint32 n = PlcTransferFrame::le32(reinterpret_cast<const uchar *>(word.constData()));
    // The version word lies inside the file, before its CRC.
    const qint64 versionAt = 49 + qint64(n);
    if (versionAt + 4 > size - 4)
        return false;
    file.seek(kFileModelOffset);
    // Reads at most 64 bytes, up to the version word, and keeps the text before the first zero.
    m_fileModel = QString::fromLatin1(zeroEnded(file.read(qMin<qint64>(versionAt - kFileModelOffset, 64))));
    file.seek(versionAt);
    const QByteArray version = file.read(4);
    if (version.size() != 4)
        return false;
    m_fileVersion = PlcTransferFrame::le32(reinterpret_cast<const uchar *>(version.constData()));
    return true;
}

bool BriskFileTransfer::modelAccepted()
{
    if (openRequest() != 0)
        return false;
    const PlcTransferFrame reply = lastReply();
    if (reply.length() != PlcTransferFrame::kDeviceInfoSize)
        return false;
    const QString connected = QString::fromLatin1(modelOf(reply));
    return !connected.isEmpty() && modelsMatch(connected, m_fileModel);
}

bool BriskFileTransfer::versionAccepted()
{
    const int result = openRequest();
    const PlcTransferFrame reply = lastReply();
    // No reply at all (a failed write or read): refused.
    if (result == 507 || reply.length() == 0)
        return false;
    if (reply.length() == PlcTransferFrame::kDeviceInfoSize && reply.command() == PlcTransferFrame::DataReply) {
        const quint32 newer = versionWord(QLatin1String(kNewVersion));
        return versionWord(versionOf(reply)) < newer || m_fileVersion >= newer;
    }
    // Older controllers answer shortly or otherwise: they take any version.
    const int length = reply.length();
    return length == 9 || length == 10 || length == 14 || reply.command() != PlcTransferFrame::DataReply;
}

int BriskFileTransfer::waitForUpgrade()
{
    // The controller restarts into its new firmware: while it is still up,
    // each poll only looks; once it has gone, each poll waits for it to come
    // back (within the restart limit), then reads the upgrade state.
    QElapsedTimer away;
    // A controller that never drops the link uses up the polls and ends in 510.
    for (int poll = 1; poll <= 100; ++poll) {
        UtilsHelper::sleep(PlcWaits::ms(PlcWaits::RestartFirst));
        if (!away.isValid()) {
            const bool up = connectLink();
            disconnectLink();
            showUpgradeWindow(true);
            if (up) {
                UtilsHelper::sleep(PlcWaits::ms(PlcWaits::RestartProbe));
                continue;
            }
            away.start();
        }
        showUpgradeWindow(true);
        // connectLink closes the link before it opens another.
        while (!connectLink()) {
            // The clock starts once, when the controller is first found gone, and is not restarted
            // by later polls; it is looked at only after a failed connect.
            if (away.elapsed() >= PlcWaits::ms(PlcWaits::RestartLimit))
                return 518;
            UtilsHelper::sleep(PlcWaits::ms(PlcWaits::RestartRetry));
        }
        int result = openRequest();
        if (result != 0)
            return result;
        result = readRegister(kRunState, 1);
        if (result != 513)
            return result;
        result = readRegister(kFirmwareUpdate, 4);
        if (result != 513)
            return result;
        // 100 is success and anything above it a failure, of which only 206 is passed on as it is;
        // lower values mean another poll.
        const quint32 state = decodeUpgradeState(m_updateState);
        if (state == 100)
            return 0;
        if (state > 100)
            return state == 206 ? 206 : 511;
        UtilsHelper::sleep(PlcWaits::ms(PlcWaits::StatePoll));
    }
    return 510;
}

// Called from the worker's steps as well as from execute(), while widgets may be touched in the
// GUI thread only, hence the posted call.
void BriskFileTransfer::showUpgradeWindow(bool show)
{
    PlcTransferWorker::postToGui(this, [this, show] {
        if (m_upgradeDlg && m_upgradeDlg->isVisible() != show)
            m_upgradeDlg->setVisible(show);
    });
}

// The target name depends on the suffix alone; the local file's name is not passed on.
int BriskFileTransfer::sendFile()
{
    QString remote;
    if (m_suffix == QLatin1String("down"))
        remote = QStringLiteral("project/PLCProgram.down");
    else if (m_suffix == QLatin1String("updown"))
        remote = QStringLiteral("project/PLCProgram.updown");
    else if (m_suffix == QLatin1String("upgrade"))
        remote = QStringLiteral("/bx300-nand/tmp/PLCSoft.upgrade");
    else
        return 512;
    return streamFile(remote, 0);
}

int BriskFileTransfer::uploadFile()
{
    const int result = G5MFileTransfer::uploadFile();
    // A PC reading the disk takes its times as local ones.
    if (result == 0)
        fixExportFileTime(m_uploadTarget, true);
    return result;
}
