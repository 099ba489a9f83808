/*
 * Shared base of the serial printers: it picks the model, sets the port up from the stored
 * settings, turns the job's bitmap into packed dots and writes bytes out in pieces. The settings
 * must be in place before openPort() and packedDots(), which work from them; both leave the reason
 * of a failure through fail(). stopJob() may come from another thread; send() and pause() look at
 * its flag, which stays set once raised.
 */
#include "PrintDriver.h"

#include "HMIMetaInfo.h"
#include "PrintBitmap.h"
#include "PrinterHanyinXD100.h"
#include "PrinterWeiHuangE31.h"
#include "PrinterWeiHuangE36.h"
#include "PrinterWeiHuangP12.h"
#include "RuntimeIni.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>

PrintDriver::PrintDriver()
    : m_serial(configInfo())
{
}

PrintDriver::~PrintDriver() = default;

std::unique_ptr<PrintDriver> PrintDriver::create(int device)
{
    // The codes do not follow the model numbers: 1 is the E36 and 2 the E31.
    switch (device) {
    case 0:
        return std::make_unique<PrinterHanyinXD100>();
    case 1:
        return std::make_unique<PrinterWeiHuangE36>();
    case 2:
        return std::make_unique<PrinterWeiHuangE31>();
    case 3:
        return std::make_unique<PrinterWeiHuangP12>();
    default:
        return nullptr;
    }
}

bool PrintDriver::reopen()
{
    close();
    return open();
}

void PrintDriver::loadSettings()
{
    m_settings = PrintSettingsRecord::read(*RuntimeIni::open(HMIMetaInfo::projectPath()));
}

void PrintDriver::applySerialSettings()
{
    m_serial.baudRate = PrintSettingsRecord::baudOf(m_settings.baudRate);
    config(&m_serial);
    m_serial.dataBits = m_settings.dataBit ? 8 : 7;
    config(&m_serial);
    m_serial.stopBits = m_settings.stopBit ? 2 : 0;
    config(&m_serial);
    // Only the codes 1 and 2 pass through; another value is set as 0.
    m_serial.parity = m_settings.parity == 1 || m_settings.parity == 2 ? m_settings.parity : 0;
    config(&m_serial);
    setPortName(getPortName(uchar(m_settings.port + 1)));
    m_serial.timeout = 500;
    config(&m_serial);
}

void PrintDriver::setBitmapGeometry(int width, int height, int x, int y)
{
    m_bitmapWidth = width;
    m_bitmapHeight = height;
    m_bitmapX = x;
    m_bitmapY = y;
}

bool PrintDriver::printBitmap()
{
    return false;
}

bool PrintDriver::printText(int waitMs)
{
    Q_UNUSED(waitMs);
    fail(Failure::NoTextPrinting);
    return false;
}

bool PrintDriver::openPort()
{
    applySerialSettings();
    // Cleared so that the reason given below comes from this attempt and not from an earlier call.
    errno = 0;
    if (open())
        return true;
    fail(Failure::PortNotOpen, errno ? QString::fromLocal8Bit(std::strerror(errno)) : QString());
    return false;
}

void PrintDriver::send(const QByteArray &bytes)
{
    // With about ten bits on the line for a byte, 115200 baud gives pieces of 2880 bytes, a
    // quarter second. The stop flag is tested between pieces, so a piece already begun is still
    // written.
    const int piece = qMax(64, m_serial.baudRate / 40);
    for (int at = 0; at < bytes.size() && !stopped(); at += piece)
        write(bytes.constData() + at, qMin(piece, bytes.size() - at));
}

void PrintDriver::stopJob()
{
    {
        // The flag is set under the lock, so a pause cannot test it, miss the wake-up and then
        // sleep its full time.
        const QMutexLocker locker(&m_pauseLock);
        m_stop = true;
    }
    m_wake.wakeAll();
}

bool PrintDriver::pause(int ms)
{
    const QDeadlineTimer deadline(ms);
    QMutexLocker locker(&m_pauseLock);
    // The loop goes back to waiting after an early wake-up, until the deadline passes or the job
    // is stopped.
    while (!m_stop && !deadline.hasExpired())
        m_wake.wait(&m_pauseLock, deadline);
    if (!m_stop)
        return true;
    fail(Failure::Stopped);
    return false;
}

void PrintDriver::fail(Failure failure, const QString &detail)
{
    m_failure = failure;
    m_failureDetail = detail;
}

QSize PrintDriver::scaledGeometry(int ratio) const
{
    static const int kFactors[] = { 0, 1, 2, 4 };
    // The empty QSize is -1 by -1, so packedDots() refuses it as BadBitmap when scaling is on.
    // Code 3 turns 200 x 100 into 800 x 400.
    if (ratio < 1 || ratio > 3)
        return QSize();
    return QSize(m_bitmapWidth, m_bitmapHeight) * kFactors[ratio];
}

std::unique_ptr<uchar[]> PrintDriver::packedDots(const PrintBitmap &bitmap, const QSize &target, Packing packing,
                                                 qint64 *length)
{
    const QSize size = m_settings.scale ? target : QSize(bitmap.width(), bitmap.height());
    if (size.width() <= 0 || size.height() <= 0) {
        fail(Failure::BadBitmap);
        return nullptr;
    }
    *length = packing == RasterRows ? qint64(size.height()) * (size.width() / 8)
                                    : qint64(size.width()) * (size.height() / 8);
    // A picture under 8 dots wide packs to length 0 as raster rows, which buffer() would refuse;
    // asking for at least one byte keeps that from counting as a failure.
    std::unique_ptr<uchar[]> data = PrintBitmap::buffer(qMax<qint64>(*length, 1));
    if (!data) {
        fail(Failure::BadBitmap);
        return nullptr;
    }
    const uchar *pixels = bitmap.pixels();
    std::unique_ptr<uchar[]> resampled;
    if (m_settings.scale) {
        // From the picture as stored: its rows are what the file holds.
        resampled = PrintBitmap::buffer(qint64(size.width()) * size.height() * 3);
        if (!resampled) {
            fail(Failure::BadBitmap);
            return nullptr;
        }
        PrintBitmap::resample(pixels, bitmap.width(), bitmap.height(), resampled.get(), size.width(), size.height());
        pixels = resampled.get();
    }
    if (packing == RasterRows)
        PrintBitmap::packRows(pixels, size.width(), size.height(), data.get());
    else
        PrintBitmap::packBands(pixels, size.width(), size.height(), data.get());
    m_dataLength = *length;
    return data;
}
