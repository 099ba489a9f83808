/*
 * Prints pictures band by band and texts line by line, both starting from the initialise command.
 * A text job asks for the status byte before its first line and again after the wait, and cuts
 * only when both answers are good.
 */
#include "PrinterWeiHuangP12.h"

#include <QStringList>
#include <QTextCodec>

namespace {

constexpr int kMaxColumns = 511;

} // namespace

void PrinterWeiHuangP12::sendBands(const uchar *data, int width, int bands)
{
    send(kInitialise);
    send(QByteArray::fromHex("1b3300"));
    // Only the bytes sent are limited; the offset below still steps by the full width. A
    // 600-column picture thus loses the last 89 columns of each band, and the bands stay aligned.
    const int columns = qMin(width, kMaxColumns);
    for (int band = bands - 1; band >= 0; --band) {
        send(bandCommand(columns));
        send(QByteArray(reinterpret_cast<const char *>(data) + qint64(band) * width, columns));
        send(kCarriageReturn);
    }
    send(QByteArray::fromHex("1b6408"));
    if (m_settings.cutMode == 0)
        cut();
}

void PrinterWeiHuangP12::cut()
{
    send(QByteArray::fromHex("1d560030"));
}

bool PrinterWeiHuangP12::checkStatus()
{
    // Only stale input goes: the initialise just written may still wait in
    // the output queue, and dropping it would leave the printer in the
    // last job's styles.
    flush(FlushInput);
    send(QByteArray::fromHex("100402"));
    if (!pause(100))
        return false;
    char status = 0;
    if (read(&status, 1) != 1) {
        fail(Failure::NoAnswer);
        return false;
    }
    // Paper out is tested first, so a status of 0x60 is reported as PaperOut alone.
    if (uchar(status) & 0x20)
        fail(Failure::PaperOut);
    else if (uchar(status) & 0x40)
        fail(Failure::PrinterError);
    return (uchar(status) & 0x60) == 0;
}

bool PrinterWeiHuangP12::printText(int waitMs)
{
    const QStringList lines = m_text.split(QStringLiteral(";;"));
    if (!openPort())
        return false;
    send(kInitialise);
    if (!checkStatus())
        return false;
    send(QByteArray::fromHex("1b3332"));
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    for (QString line : lines) {
        // The two-character mark selects a style and is removed before encoding. A line without a
        // mark sends no style bytes.
        if (line.endsWith(QLatin1String("#0"))) {
            send(QByteArray::fromHex("1b61011d2111"));
            line.chop(2);
        } else if (line.endsWith(QLatin1String("#1"))) {
            send(QByteArray::fromHex("1b61001d2101"));
            line.chop(2);
        }
        // codecForName() gives null when Qt has no GBK codec; the local encoding then stands in.
        send(gbk ? gbk->fromUnicode(line) : line.toLocal8Bit());
        send(kCarriageReturn);
    }
    send(QByteArray::fromHex("1b6402"));
    if (!pause(waitMs) || !checkStatus())
        return false;
    if (m_settings.cutMode == 0)
        cut();
    return true;
}
