#include "Bx300DownLoad.h"

#include "Bx300FileFrame.h"
#include "DlgLoaderProgress.h"
#include "PlcLocalFiles.h"
#include "PlcPorts.h"
#include "PlcTransferWorker.h"
#include "PlcWaits.h"
#include "UtilsHelper.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

namespace {

constexpr int kMaxReplyPayload = Bx300DownLoad::kUploadBlock + 2;
const char kUserFolder[] = "/bx300-nand/usrdownload/";

// A reply's length from its header: the whole frame, trailer included.
int replyLength(const uchar *header, int maxPayload)
{
    const int payload = Bx300FileFrame::payloadLength(header);
    return header[0] == Bx300FileFrame::StartMark && payload <= maxPayload ? Bx300FileFrame::kOverhead + payload : -1;
}

} // namespace

Bx300DownLoad::Bx300DownLoad(QWidget *parent, const QString &ip)
    : QWidget(parent)
{
    hide();
    m_link.config(PlcPorts::bx300Files(), ip.toLocal8Bit(), 5000, 5000);
}

Bx300DownLoad::~Bx300DownLoad()
{
    m_link.close();
    delete m_bar;
}

bool Bx300DownLoad::isConnected()
{
    return m_link.open();
}

bool Bx300DownLoad::downloadFile(const QString &path, QString &error)
{
    // A file of the disk itself: one that links out of it is none.
    if (!QFileInfo(path).isFile() || !PlcLocalFiles::onRemovableDisk(path)) {
        error = tr("DownLoad file does not exis");
        return false;
    }
    bool opened = false;
    PlcTransferWorker::run([this, &opened] { opened = m_link.open(); });
    if (!opened) {
        error = tr("Unable to connect to Plc");
        return false;
    }
    m_fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (m_fileName.isEmpty()) {
        error = tr("DownLoad file does not exis");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxDownloadSize) {
        error = tr("The downLoad file is too big");
        return false;
    }
    showBar();
    bool ok = false;
    PlcTransferWorker::run([this, &file, &error, &ok] { ok = sendDownload(file, error); });
    endBar(ok);
    return ok;
}

int Bx300DownLoad::exchange(int frameLength)
{
    if (frameLength <= 0 || m_link.write(m_tx, frameLength) != frameLength)
        return -1;
    return readReply();
}

int Bx300DownLoad::readReply()
{
    const int length = m_link.readFrame(m_rx, sizeof m_rx, Bx300FileFrame::kHeaderSize, replyLength, kMaxReplyPayload);
    int whole = 0;
    if (length <= 0 || Bx300FileFrame::check(m_rx, length, kMaxReplyPayload, &whole) != Bx300FileFrame::Whole)
        return -1;
    return whole;
}

int Bx300DownLoad::dataFrame(QFile &file, FileCrc32 &crc, int length)
{
    uchar *block = m_tx + Bx300FileFrame::kHeaderSize + 2;
    if (file.read(reinterpret_cast<char *>(block), length) != length)
        return -1;
    crc.add(block, length);
    return Bx300FileFrame::data(m_tx, sizeof m_tx, block, length);
}

bool Bx300DownLoad::shortReplyOk(int replyLength) const
{
    return replyLength == Bx300FileFrame::kShortReplySize && Bx300FileFrame::replyWord(m_rx) == 0;
}

bool Bx300DownLoad::sendDownload(QFile &file, QString &error)
{
    Q_UNUSED(error)
    const quint32 size = quint32(file.size());
    if (!shortReplyOk(exchange(Bx300FileFrame::start(m_tx, sizeof m_tx, size, m_fileName.toLatin1()))))
        return false;
    progress(10);
    UtilsHelper::sleep(PlcWaits::ms(PlcWaits::Bx300Pause));
    // The file goes out block by block, its CRC summed on the way. Once a
    // frame has gone (the kernel holds its copy), the next is read, summed
    // and framed while the controller answers, so that work costs the
    // exchange no time.
    FileCrc32 crc;
    const quint32 full = size / kBlock;
    const quint32 frames = full + (size % kBlock != 0 ? 1 : 0);
    const auto next = [&](quint32 i) {
        return i < frames ? dataFrame(file, crc, i < full ? kBlock : int(size % kBlock)) : 0;
    };
    int frameLength = next(0);
    for (quint32 i = 0; i < frames; ++i) {
        progress(i < full ? 10 + int(70.0 / full * i) : 80);
        if (frameLength <= 0 || m_link.write(m_tx, frameLength) != frameLength)
            return false;
        frameLength = next(i + 1);
        if (!shortReplyOk(readReply()))
            return false;
    }
    progress(80);
    progress(90);
    UtilsHelper::sleep(PlcWaits::ms(PlcWaits::Bx300Pause));
    if (!shortReplyOk(exchange(Bx300FileFrame::end(m_tx, sizeof m_tx, crc.value()))))
        return false;
    progress(95);
    UtilsHelper::sleep(PlcWaits::ms(PlcWaits::Bx300Pause));
    if (!shortReplyOk(exchange(Bx300FileFrame::finish(m_tx, sizeof m_tx))))
        return false;
    progress(100);
    return true;
}

bool Bx300DownLoad::uploadFile(const QString &remoteName, const QString &localPath)
{
    // A typed name names a file of the user folder, never a path.
    if (!PlcLocalFiles::isPlainName(remoteName))
        return false;
    bool ok = false;
    bool opened = false;
    showBar();
    PlcTransferWorker::run([&] {
        opened = m_link.open();
        if (opened)
            ok = fetchUpload(remoteName, localPath);
    });
    endBar(ok);
    return ok;
}

bool Bx300DownLoad::fetchUpload(const QString &remoteName, const QString &localPath)
{
    PlcPartFile target(localPath);
    if (!target.open())
        return false;
    const QByteArray path = QByteArray(kUserFolder) + remoteName.toLatin1();
    int reply = exchange(Bx300FileFrame::open(m_tx, sizeof m_tx, path));
    if (reply != Bx300FileFrame::kShortReplySize)
        return false;
    const quint32 size = Bx300FileFrame::replyWord(m_rx);
    const qint64 room = PlcLocalFiles::freeBytes(QFileInfo(localPath).absolutePath());
    if (size == 0 || (room >= 0 && qint64(size) > room))
        return false;
    progress(10);
    UtilsHelper::sleep(PlcWaits::ms(PlcWaits::Bx300UploadPause));
    const quint32 blocks = size / kUploadBlock;
    for (quint32 k = 0; k <= blocks; ++k) {
        const int length = k < blocks ? kUploadBlock : int(size % kUploadBlock);
        if (k == blocks) {
            progress(80);
            if (length == 0)
                break;
        } else {
            progress(10 + int(70.0 * k / blocks));
        }
        const quint32 first = k * kUploadBlock;
        reply = exchange(Bx300FileFrame::read(m_tx, sizeof m_tx, first, first + quint32(length) - 1));
        // The data: u16 length, then the bytes, exactly as asked.
        if (reply != length + 2 + Bx300FileFrame::kOverhead
            || Bx300FileFrame::be16(Bx300FileFrame::payload(m_rx)) != length
            || !target.write(Bx300FileFrame::payload(m_rx) + 2, length))
            return false;
    }
    progress(90);
    // The close is answered with a short frame the transfer does not need.
    const int closeLength = Bx300FileFrame::close(m_tx, sizeof m_tx);
    if (m_link.write(m_tx, closeLength) == closeLength)
        readReply();
    if (!target.commit())
        return false;
    progress(100);
    return true;
}

void Bx300DownLoad::showBar()
{
    if (!m_bar)
        m_bar = new DlgLoaderProgress;
    m_bar->setProgress(0);
    m_bar->showBar();
    m_barPace.restart();
    m_barPace.due(0, true);
}

void Bx300DownLoad::progress(int value)
{
    // The blocks' own values (below 80) move the bar at its pace; the
    // stages after them always show.
    if (!m_barPace.due(value, value >= 80))
        return;
    // m_bar is the GUI thread's: read only there.
    PlcTransferWorker::postToGui(this, [this, value] {
        if (m_bar)
            m_bar->setProgress(value);
    });
}

void Bx300DownLoad::endBar(bool success)
{
    if (!m_bar)
        return;
    if (!success) {
        delete m_bar;
        return;
    }
    // The full bar stays a moment, then goes with its window.
    DlgLoaderProgress *bar = m_bar;
    m_bar = nullptr;
    QTimer::singleShot(PlcWaits::ms(PlcWaits::BarHide), bar, &QObject::deleteLater);
}
