/*
 * Moves PLC programs and firmware between a disk and a controller by numbered request and reply
 * frames. execute() does the exchange on a worker thread: it opens the link, lets runOperation()
 * pick download() or uploadSequence(), closes the link and shows the result code. Both directions
 * share one send buffer, one receive buffer and a sequence counter, so a request must be answered
 * before the next is built. Results are plain ints: 0 is a finished step, 515 an acknowledgement,
 * 513 a data or end reply.
 */
#include "G5MFileTransfer.h"

#include "DataChecker.h"
#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PlcLocalFiles.h"
#include "PlcPorts.h"
#include "PlcTransferWorker.h"
#include "PlcWaits.h"
#include "QSSMessageBox.h"
#include "TransferLook.h"
#include "TransferProgressBar.h"
#include "UserMessageDlg.h"
#include "UserSelectPopup.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

const char *const kG5mModels[] = { "G5M", "G5M-B16", "G5M-B8", "G5M-B8T", "KRU5x-KQ", "KRU5-WQX" };

// A reply's length word: the whole frame, header included.
int replyLength(const uchar *header, int limit)
{
    const int total = PlcTransferFrame::le16(header);
    return total >= 9 && total <= limit ? total : -1;
}

} // namespace

// Both windows have no parent, so the destructor must delete them, and the object must be built
// and destroyed on the GUI thread.
G5MFileTransfer::G5MFileTransfer(QObject *parent)
    : QObject(parent), m_messageDlg(new UserMessageDlg), m_progressBar(new TransferProgressBar)
{
    TransferLook::placeOnPanel(m_progressBar);
    m_progressBar->hide();
}

G5MFileTransfer::~G5MFileTransfer()
{
    delete m_progressBar;
    delete m_messageDlg;
}

// True drops the operator's questions: download() then stops a running controller and starts it
// again without asking.
bool G5MFileTransfer::answersItself() const
{
    return HMIMetaInfo::has_G5M_KQ(HMIMetaInfo::deviceType());
}

QString G5MFileTransfer::nameOf(const QString &path) const
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The name is cut out first, so a dot in a folder does not count: "/v1.2/prog" gives an empty
// suffix, "a.b.updown" gives "updown". Callers compare the result case-sensitively.
QString G5MFileTransfer::suffixOf(const QString &path) const
{
    const QString name = nameOf(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// ---- link and exchanges (worker thread) ----

bool G5MFileTransfer::connectLink()
{
    disconnectLink();
    m_link.config(PlcPorts::programTransfer(), ipAddress.toLocal8Bit(), 5000, 3000);
    return m_link.open();
}

void G5MFileTransfer::disconnectLink()
{
    m_link.close();
}

bool G5MFileTransfer::linkOpen() const
{
    return m_link.isOpen();
}

int G5MFileTransfer::readReply()
{
    // Cut by its length word: a reply may come in several segments, and the
    // whole of it within the read time-out.
    const int total = m_link.readFrame(m_rx, kRxCapacity, 2, replyLength, maxReplyBytes());
    return total < 0 ? -1 : total;
}

// expected is the number of payload bytes wanted in the reply, header not counted. A send error
// returns at once without waiting for an answer.
int G5MFileTransfer::request(quint8 kind, quint8 command, const void *payload, int payloadLength, int expected)
{
    const int sent = post(kind, command, payload, payloadLength);
    return sent != 0 ? sent : awaitReply(expected);
}

int G5MFileTransfer::post(quint8 kind, quint8 command, const void *payload, int payloadLength)
{
    m_rxLength = 0;
    // The number is used up even if building fails, and wraps at 16 bits. The payload may already
    // lie in m_tx, where sendFileHeader() and postBlock() put it.
    m_txLength = PlcTransferFrame::build(m_tx, kTxCapacity, kind, quint16(m_sequence++), command, payload, payloadLength);
    if (m_txLength < 0)
        return 505;
    if (!linkOpen() || m_link.write(m_tx, m_txLength) != m_txLength)
        return 507;
    return 0;
}

int G5MFileTransfer::awaitReply(int expected)
{
    const int length = readReply();
    if (length < 0)
        return 508;
    m_rxLength = length;
    return interpretReply(expected);
}

// Turns the frame in m_rx into a result code and stores the value it carries in a member. Callers
// must use that member before a later reply of the same type replaces it.
int G5MFileTransfer::interpretReply(int expected)
{
    const PlcTransferFrame reply(m_rx, m_rxLength);
    const bool asExpected = m_rxLength == expected + PlcTransferFrame::kHeaderSize;
    // A read may be answered by a short status instead of data, so these lengths pass whatever was
    // expected; the command then decides.
    if (!asExpected && m_rxLength != 9 && m_rxLength != 14 && m_rxLength != PlcTransferFrame::kDeviceInfoSize)
        return 508;
    const bool hasWord = m_rxLength >= PlcTransferFrame::kHeaderSize + 4;
    switch (reply.command()) {
    case PlcTransferFrame::DataReply: {
        if (m_rxLength == PlcTransferFrame::kDeviceInfoSize) {
            // streamFile() may have read the next block over the sent payload by now, but the
            // header in m_tx is untouched.
            const PlcTransferFrame sent = lastRequest();
            return checkDeviceInfo(&sent, &reply);
        }
        if (!asExpected)
            return 514;
        // The size alone tells which register was read: one byte is the run state, four are the
        // update state. Reading another register of these sizes would overwrite the same members.
        if (expected == 1)
            m_runState = reply.payload()[0];
        else if (expected == 4)
            m_updateState = reply.payloadWord(0);
        return 513;
    }
    case PlcTransferFrame::StatusReply:
        return hasWord ? int(reply.payloadWord(0)) : 514;
    case PlcTransferFrame::EndReply:
        if (reply.kind() != PlcTransferFrame::EndKind || !hasWord)
            return 514;
        m_endFlag = int(reply.payloadWord(0));
        return 513;
    case PlcTransferFrame::AckReply:
        if (!hasWord)
            return 514;
        // Stored on any acknowledgement, but used as a file size after requestUpload();
        // fetchBlocks() relies on no other acknowledgement being interpreted in between.
        m_remoteFileSize = reply.payloadWord(0);
        return 515;
    default:
        return 514;
    }
}

int G5MFileTransfer::checkDeviceInfo(const PlcTransferFrame *sent, const PlcTransferFrame *reply)
{
    if (!sent || !reply || !sent->isValid() || !reply->isValid())
        return 505;
    if (reply->protocol() != sent->protocol() || reply->kind() != sent->kind() || reply->sequence() != sent->sequence())
        return 506;
    const QByteArray model = modelOf(*reply);
    for (const char *known : kG5mModels) {
        if (model == known)
            return 0;
    }
    return 506;
}

QByteArray G5MFileTransfer::modelOf(const PlcTransferFrame &info)
{
    if (info.length() <= PlcTransferFrame::kModelOffset)
        return QByteArray();
    const char *start = reinterpret_cast<const char *>(info.bytes()) + PlcTransferFrame::kModelOffset;
    const int room = info.length() - PlcTransferFrame::kModelOffset;
    // The field need not be terminated: the name stops at a zero byte or at the end of the frame.
    return QByteArray(start, int(qstrnlen(start, uint(room))));
}

int G5MFileTransfer::openRequest()
{
    // The answer wanted is the device-information frame, recognised by its size; checkDeviceInfo()
    // turns it into 0.
    return request(PlcTransferFrame::OpenKind, 1, nullptr, 0, 0);
}

void G5MFileTransfer::loginPayload(uchar out[64], const QString &password)
{
    // Fixed layout: the user name with its zero at 0, the password at 32. Bytes after a short
    // password keep the filler; a long one is cut at 32 bytes to stay inside the payload.
    memset(out, 0xA7, 64);
    memcpy(out, "user", 4);
    out[4] = 0;
    const QByteArray secret = password.toLatin1().left(32);
    memcpy(out + 32, secret.constData(), size_t(secret.size()));
}

int G5MFileTransfer::login()
{
    uchar payload[64];
    loginPayload(payload, password);
    const int result = request(PlcTransferFrame::LoginKind, 1, payload, sizeof payload, 64);
    // The password stays in no buffer longer than its frame.
    memset(payload, 0, sizeof payload);
    // m_txLength is negative when the frame could not be built; cast to size_t that would be a
    // huge length.
    memset(m_tx, 0, size_t(qMax(m_txLength, 0)));
    return result;
}

int G5MFileTransfer::readRegister(quint32 address, quint32 count)
{
    uchar payload[8];
    PlcTransferFrame::putLe32(payload, address);
    PlcTransferFrame::putLe32(payload + 4, count);
    return request(PlcTransferFrame::RegisterKind, 1, payload, sizeof payload, int(count));
}

int G5MFileTransfer::writeRegister(quint32 address, quint32 count, quint32 value)
{
    uchar payload[12];
    PlcTransferFrame::putLe32(payload, address);
    PlcTransferFrame::putLe32(payload + 4, count);
    PlcTransferFrame::putLe32(payload + 8, value);
    // The value takes at most four bytes, low byte first: a count of 1 sends 9 payload bytes, a
    // count of 4 sends 12. Success is 515.
    return request(PlcTransferFrame::RegisterKind, 2, payload, 8 + int(qMin<quint32>(count, 4)), 0);
}

// The bits are tested in order, so done wins over a percentage and a percentage over an error.
// 0x00320002 gives 50; 0x00000604 gives 200 + 6 = 206. With none of the three bits set the result
// is over 100, which pollProgramUpdate() treats as a failure.
quint32 G5MFileTransfer::decodeUpdateState(quint32 word)
{
    if (word & 0x1u)
        return 100;
    if (word & 0x2u)
        return (word >> 16) & 0xFFu;
    if (word & 0x4u)
        return 200 + ((word >> 8) & 0xFFu);
    return 0xFFFFFFFFu;
}

// ---- the operations ----

int G5MFileTransfer::execute()
{
    int result = 500;
    PlcTransferWorker::run([this, &result] {
        if (!connectLink()) {
            result = 500;
            return;
        }
        result = runOperation();
        disconnectLink();
        if (result == 523)
            handOverUpgrade();
        // An upload can end with the acknowledgement of its closing request, so 515 counts as
        // success beside 0.
        if (result == 0 || result == 515)
            UtilsHelper::sync();
    });
    m_messageDlg->setResultCode(result);
    m_messageDlg->showMessage(UserMessageDlg::Result);
    return result;
}

int G5MFileTransfer::runOperation()
{
    switch (m_operation) {
    case G5mDownload:
        return download();
    case G5mUpload:
        return uploadSequence();
    default:
        return 0;
    }
}

// Acts on m_runState, so the caller must have read kRunState just before, as download() does. A
// state other than 1 needs no stop; 516 means the operator declined.
int G5MFileTransfer::stopRunning(bool askFirst)
{
    if (m_runState != 1)
        return 0;
    if (askFirst && ask(UserMessageDlg::AskStop) != UserSelectPopup::Yes)
        return 516;
    int result = writeRegister(kRunState, 1, 0);
    if (result != 515)
        return result;
    // The acknowledgement does not show that the controller has stopped, so the state is polled.
    // State 1 keeps waiting, 0 is success, another value fails at once.
    for (int i = 0; i < 100; ++i) {
        result = readRegister(kRunState, 1);
        if (result != 513)
            return result;
        if (m_runState == 0)
            return 0;
        if (m_runState != 1)
            return 509;
        UtilsHelper::sleep(PlcWaits::ms(PlcWaits::StatePoll));
    }
    return 509;
}

// Polls up to 100 times. A percentage below 100 waits on; 206 is passed through as its own code,
// another error or an unknown word becomes 511, and running out of polls gives 510. So 0x0504
// decodes to 205 and is returned as 511.
int G5MFileTransfer::pollProgramUpdate()
{
    for (int poll = 1; poll <= 100; ++poll) {
        const int result = readRegister(kUpdateState, 4);
        if (result != 513)
            return result;
        const quint32 state = decodeUpdateState(m_updateState);
        // A controller done on the last allowed poll is done.
        if (state == 100)
            return 0;
        if (state > 100)
            return state == 206 ? 206 : 511;
        UtilsHelper::sleep(PlcWaits::ms(PlcWaits::StatePoll));
    }
    return 510;
}

int G5MFileTransfer::finishDownload(bool askOperator)
{
    if (askOperator)
        ask(UserMessageDlg::Finished);
    int result = readRegister(kRunState, 1);
    if (result != 513)
        return result;
    if (m_runState != 0)
        return 0;
    if (askOperator && ask(UserMessageDlg::AskStart) != UserSelectPopup::Yes)
        return 0;
    result = writeRegister(kRunState, 1, 1);
    return result == 515 ? 0 : result;
}

int G5MFileTransfer::download()
{
    const QString suffix = suffixOf(m_filePath);
    const bool upgrade = suffix == QLatin1String("upgrade");
    if (upgrade && !checkUpgradeFile(m_filePath))
        return 66;
    int result = openRequest();
    if (result != 0)
        return result;
    result = readRegister(kRunState, 1);
    if (result != 513)
        return result;
    result = stopRunning(!answersItself());
    if (result != 0)
        return result;
    if (nameOf(m_filePath).isEmpty())
        return 502;
    result = sendFile();
    if (result != 0)
        return result;
    if (upgrade) {
        result = writeRegister(kFirmwareUpdate, 4, 1);
        PanelAutostartMetaDate::log(1, "UPGRADE_G5M ret=0x%x", unsigned(result));
        // 523 tells execute() to run handOverUpgrade() once the link is closed; the write's own
        // result goes to the log.
        return 523;
    }
    // The file has been sent but is not yet in use: this write starts the update that
    // pollProgramUpdate() follows.
    result = writeRegister(kUpdateState, 4, 1);
    if (result != 515)
        return result;
    result = pollProgramUpdate();
    if (result != 0)
        return result;
    return finishDownload(!answersItself());
}

int G5MFileTransfer::sendFileHeader(const QByteArray &name, int size)
{
    // Eight zero bytes, block size at 8, file size at 12, then the name and its zero:
    // "tmp/PLCSoft.upgrade" has 19 characters, so the length is 16 + 19 + 1 = 36.
    const int length = 16 + name.size() + 1;
    uchar *payload = m_tx + PlcTransferFrame::kHeaderSize;
    if (PlcTransferFrame::kHeaderSize + length > kTxCapacity)
        return 502;
    memset(payload, 0, 8);
    PlcTransferFrame::putLe32(payload + 8, quint32(blockSize()));
    PlcTransferFrame::putLe32(payload + 12, quint32(size));
    memcpy(payload + 16, name.constData(), size_t(name.size()));
    payload[16 + name.size()] = 0;
    return request(PlcTransferFrame::FileKind, 2, payload, length, 0);
}

int G5MFileTransfer::sendBlock(const void *data, int length, int index)
{
    const int sent = postBlock(data, length, index);
    return sent != 0 ? sent : awaitReply(0);
}

int G5MFileTransfer::postBlock(const void *data, int length, int index)
{
    if (length < 0 || length > blockSize())
        return 505;
    uchar *payload = m_tx + PlcTransferFrame::kHeaderSize;
    PlcTransferFrame::putLe32(payload, quint32(index));
    PlcTransferFrame::putLe32(payload + 4, quint32(length));
    // streamFile() hands over this very spot, so nothing is moved; memmove because other data
    // could overlap the send buffer.
    if (length > 0 && data != payload + 8)
        memmove(payload + 8, data, size_t(length));
    return post(PlcTransferFrame::FileKind, 5, payload, 8 + length);
}

int G5MFileTransfer::sendFile()
{
    const QString suffix = suffixOf(m_filePath);
    QString remote = nameOf(m_filePath);
    if (suffix == QLatin1String("down"))
        remote = QStringLiteral("project/PLCProgram.down");
    else if (suffix == QLatin1String("updown"))
        remote = QStringLiteral("project/PLCProgram.updown");
    else if (suffix == QLatin1String("upgrade"))
        remote = QStringLiteral("tmp/PLCSoft.upgrade");
    return streamFile(remote, kMaxProgramSize);
}

int G5MFileTransfer::streamFile(const QString &remoteName, qint64 sizeLimit)
{
    // The source is a file of the disk itself, not one it links to.
    if (!QFileInfo(m_filePath).isFile() || !PlcLocalFiles::onRemovableDisk(m_filePath))
        return 501;
    if (nameOf(m_filePath).isEmpty())
        return 502;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return 503;
    const qint64 size = file.size();
    // A limit of 0 switches off the caller's limit, but the 31-bit one stays, since the size is
    // cast to int below.
    if ((sizeLimit > 0 && size > sizeLimit) || size > 0x7FFFFFFF)
        return 504;
    const int block = blockSize();
    barStart(int(size / block) + 1);
    barValue(1);
    int result = sendFileHeader(remoteName.toLatin1(), int(size));
    if (result != 515) {
        barEnd(false);
        return result;
    }
    // Read straight into the frame's payload: nothing is copied or kept.
    // Once a block has gone (the kernel holds its copy), the next one is read
    // while the controller answers, so the disk costs the exchange no time.
    uchar *data = m_tx + PlcTransferFrame::kHeaderSize + 8;
    // Rounded up: 2500 bytes in blocks of 1000 make 3 blocks, the last of 500. An empty file makes
    // none, so just the header is sent.
    const int blocks = int((size + block - 1) / block);
    const auto lengthOf = [&](int i) { return int(qMin<qint64>(block, size - qint64(i) * block)); };
    const auto readBlock = [&](int i) {
        // Past the last block it reports success, so the end of the file is not taken for a read
        // error.
        return i >= blocks || file.read(reinterpret_cast<char *>(data), lengthOf(i)) == lengthOf(i);
    };
    bool read = readBlock(0);
    for (int i = 0; read && i < blocks; ++i) {
        result = postBlock(data, lengthOf(i), i);
        if (result == 0) {
            // If this read fails, the reply to the block already sent is still collected before
            // the loop ends.
            read = readBlock(i + 1);
            result = awaitReply(0);
        }
        if (result != 515) {
            barEnd(false);
            return result;
        }
        barValue(i + 2);
    }
    barEnd(read && hidesBarAtOnce());
    return read ? 0 : 503;
}

int G5MFileTransfer::requestUpload()
{
    // The name becomes part of the local path in uploadFile(), so it must be plain; the controller
    // is asked for a fixed path instead.
    if (!PlcLocalFiles::isPlainName(remoteFileName))
        return 502;
    if (suffixOf(remoteFileName) != QLatin1String("updown"))
        return 512;
    const QByteArray name("project/PLCProgram.updown");
    uchar *payload = m_tx + PlcTransferFrame::kHeaderSize;
    memset(payload, 0, 8);
    PlcTransferFrame::putLe32(payload + 8, quint32(uploadBlockSize()));
    PlcTransferFrame::putLe32(payload + 12, 0);
    memcpy(payload + 16, name.constData(), size_t(name.size()));
    payload[16 + name.size()] = 0;
    return request(PlcTransferFrame::FileKind, 1, payload, 16 + name.size() + 1, 0);
}

int G5MFileTransfer::receiveBlock(const uchar **data, int *length)
{
    // Read without interpretReply(), because a data block varies in length and would not match an
    // expected size.
    m_rxLength = readReply();
    if (m_rxLength < 0)
        return 508;
    const PlcTransferFrame reply(m_rx, m_rxLength);
    if (reply.command() != PlcTransferFrame::DataReply)
        return 514;
    const quint32 bytes = reply.payloadWord(4);
    // A block larger than asked for, or than the frame holds, is no block.
    if (reply.payloadLength() < 8 || bytes > quint32(uploadBlockSize()) || int(bytes) > reply.payloadLength() - 8)
        return 508;
    *data = reply.payload() + 8;
    *length = int(bytes);
    // data points into m_rx, so it is valid until the next reply is read.
    return 0;
}

int G5MFileTransfer::uploadFile()
{
    // Asked first because the acknowledgement brings the size needed for the space check.
    int result = requestUpload();
    if (result != 515)
        return result;
    if (!PlcLocalFiles::onRemovableDisk(m_filePath) || !QFileInfo(m_filePath).isDir())
        return 501;
    m_uploadTarget = m_filePath + QLatin1Char('/') + remoteFileName;
    const qint64 room = PlcLocalFiles::freeBytes(m_filePath);
    if (room >= 0 && qint64(m_remoteFileSize) > room)
        return 517;
    if (QFileInfo::exists(m_uploadTarget) && asksBeforeOverwrite() && !askOverwrite(m_uploadTarget))
        return 508;
    return fetchBlocks(uploadBlockSize());
}

int G5MFileTransfer::fetchBlocks(int block)
{
    PlcPartFile target(m_uploadTarget);
    if (!target.open())
        return 503;
    barStart(int(m_remoteFileSize / quint32(block)) + 1);
    barValue(1);
    int result = 0;
    // A block shorter than asked for ends the loop, so a file of 2048 bytes in blocks of 1024
    // needs a third, empty one.
    for (int i = 0;; ++i) {
        uchar index[4];
        PlcTransferFrame::putLe32(index, quint32(i));
        m_txLength = PlcTransferFrame::build(m_tx, kTxCapacity, PlcTransferFrame::FileKind, quint16(m_sequence++), 6,
                                             index, 4);
        if (!linkOpen() || m_link.write(m_tx, m_txLength) != m_txLength) {
            result = 507;
            break;
        }
        const uchar *data = nullptr;
        int length = 0;
        result = receiveBlock(&data, &length);
        if (result != 0)
            break;
        // More than announced, or a disk that takes no more: the upload failed.
        if (target.written() + length > qint64(m_remoteFileSize) || !target.write(data, length)) {
            result = 517;
            break;
        }
        barValue(i + 2);
        if (length < block)
            break;
    }
    // Only a whole file replaces what the disk held.
    if (result == 0 && target.written() != qint64(m_remoteFileSize))
        result = 517;
    if (result == 0 && !target.commit())
        result = 517;
    if (result != 0)
        target.discard();
    barEnd(false);
    return result;
}

int G5MFileTransfer::uploadSequence()
{
    int result = openRequest();
    if (result != 0)
        return result;
    result = login();
    if (result != 515)
        return result;
    result = uploadFile();
    if (result != 0)
        return result;
    uchar one[4];
    PlcTransferFrame::putLe32(one, 1);
    result = request(PlcTransferFrame::EndKind, 3, one, 4, 4);
    // Flag 1 calls for one more closing request, whose code becomes the result; another flag
    // leaves 513.
    if (result == 513 && m_endFlag == 1)
        return request(PlcTransferFrame::EndKind, 2, nullptr, 0, 0);
    return result;
}

// A firmware file ends in its own CRC-32, little-endian, over the bytes before it. The model name
// stands at offset 45 and takes at most 16 bytes.
bool G5MFileTransfer::checkUpgradeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        PanelAutostartMetaDate::log(0, "can not open %s", qPrintable(path));
    const qint64 size = file.isOpen() ? file.size() : 0;
    if (size <= 4) {
        PanelAutostartMetaDate::log(0, "ERR:the file is too short");
        return false;
    }
    // Summed block by block: a firmware file is never held whole.
    QByteArray block(65536, Qt::Uninitialized);
    quint32 crc = DataChecker::kCrc32Start;
    QByteArray model;
    qint64 done = 0;
    while (done < size - 4) {
        // The last four bytes stay out of the sum: a file of 70000 bytes is read as 65536 and
        // 4460, together 69996.
        const int want = int(qMin<qint64>(block.size(), size - 4 - done));
        if (file.read(block.data(), want) != want)
            return false;
        // Taken from the first block alone; a file too short for the field leaves model empty and
        // is refused at the end.
        if (done == 0 && want > 45) {
            const QByteArray head = block.mid(45, qMin(want - 45, 16));
            model = QByteArray(head.constData(), int(qstrnlen(head.constData(), uint(head.size()))));
        }
        crc = DataChecker::crc32(crc, block.constData(), unsigned(want), done + want == size - 4);
        done += want;
    }
    uchar tail[4];
    if (file.read(reinterpret_cast<char *>(tail), 4) != 4)
        return false;
    const quint32 stored = PlcTransferFrame::le32(tail);
    if (crc != stored) {
        PanelAutostartMetaDate::log(0, "GET_crc=0x%x,File_crc=0x%x,CRC is err", crc, stored);
        return false;
    }
    // Narrower than kG5mModels: two of its six names are accepted for firmware.
    return model == "KRU5x-KQ" || model == "KRU5-WQX";
}

void G5MFileTransfer::handOverUpgrade()
{
    // The board's update takes the firmware from its own folder and starts
    // on the marker; moved and marked by file calls, no shell.
    const QString folder = UtilsHelper::boardPath(QStringLiteral("/bx300-nand/tmp"));
    QDir().mkpath(folder);
    const QString from = UtilsHelper::boardPath(QStringLiteral("/bx300-nand/app/tmp/PLCSoft.upgrade"));
    const QString to = folder + QStringLiteral("/PLCSoft.upgrade");
    if (QFileInfo::exists(from)) {
        // QFile::rename() does not replace an existing file, so an earlier firmware has to go
        // first.
        QFile::remove(to);
        if (!QFile::rename(from, to))
            PanelAutostartMetaDate::log(0, "PLCSoft.upgrade could not be moved");
    }
    QFile marker(UtilsHelper::boardPath(QStringLiteral("/tmp/upgrade_g5m")));
    marker.open(QIODevice::WriteOnly | QIODevice::Append);
    marker.close();
    PanelAutostartMetaDate::log(1, "touch /tmp/upgrade_g5m");
}

// ---- the operator ----

int G5MFileTransfer::ask(int kind)
{
    int answer = 0;
    PlcTransferWorker::onGui([this, kind, &answer] { answer = m_messageDlg->showMessage(kind); });
    m_userAnswer = answer;
    return answer;
}

bool G5MFileTransfer::askOverwrite(const QString &target)
{
    Q_UNUSED(target)
    bool accepted = false;
    PlcTransferWorker::onGui([&accepted] {
        QSSMessageBox box(QSSMessageBox::Question, QString(), tr("The file exists. Do you want to overwrite it?"));
        TransferLook::placeOnPanel(&box);
        TransferLook::centre(&box);
        accepted = box.exec() == 1;
    });
    return accepted;
}

void G5MFileTransfer::barStart(int maximum)
{
    // At least 1, because barValue() divides by it. The widget itself is touched in the posted
    // lambda, on the GUI thread.
    m_barMaximum = qMax(maximum, 1);
    m_barPace.restart();
    PlcTransferWorker::postToGui(this, [this, maximum] {
        m_progressBar->setRange(0, maximum);
        m_progressBar->showBar();
    });
}

void G5MFileTransfer::barValue(int value)
{
    // The bar moves by whole percent: thousands of blocks need not wake the
    // GUI thread each (the last value always goes).
    const int percent = int(qint64(value) * 100 / m_barMaximum);
    if (!m_barPace.due(percent, value >= m_barMaximum))
        return;
    // Captured by value: the worker may have moved on when this runs.
    PlcTransferWorker::postToGui(this, [this, value] { m_progressBar->setValue(value); });
}

void G5MFileTransfer::barEnd(bool soon)
{
    PlcTransferWorker::postToGui(this, [this, soon] {
        if (soon)
            m_progressBar->hide();
        else
            m_progressBar->hideLater(PlcWaits::ms(PlcWaits::BarHide));
    });
}
