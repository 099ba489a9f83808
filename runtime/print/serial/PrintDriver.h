#ifndef PRINTDRIVER_H
#define PRINTDRIVER_H

#include "PrintSettingsRecord.h"
#include "UartDriver.h"

#include <QByteArray>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class PrintBitmap;

// A serial label or receipt printer on one of the panel's serial ports: the
// job (a BMP file cut out of the screen, or a text of lines separated by
// ";;"), the "PrintSettings" keys, and the port set up from them. The models
// (PrinterHanyinXD100, PrinterWeiHuangE36, ...) speak their printer's
// command language; what they share lives here: the port's settings and
// the bitmap's way to dots (PrintBitmap).
class PrintDriver : public UartDriver
{
public:
    enum Packing { RasterRows, Bands };
    // Why the last job failed, for the operator.
    enum class Failure {
        None,
        PortNotOpen,      // the port cannot be opened (failureDetail: the system's reason)
        NoAnswer,         // the printer does not answer its status request
        PaperOut,         // status bit 5
        PrinterError,     // status bit 6
        NoTextPrinting,   // a model without texts asked for one
        BadBitmap,        // the picture is unusable, or no memory for its dots
        Stopped,          // stopJob() ended it
    };

    ~PrintDriver() override;

    // The model of a "PrintSettings/Device" code (0 to 3); null for another.
    static std::unique_ptr<PrintDriver> create(int device);

    // Closes and opens the port again.
    bool reopen() override;

    // Reads the "PrintSettings" keys of the project's runtime.ini.
    void loadSettings();
    void setSettings(const PrintSettingsRecord &settings) { m_settings = settings; }
    const PrintSettingsRecord &settings() const { return m_settings; }
    // Bit rate, data and stop bits, parity from the settings, then the port
    // (the one getPortName names for port + 1) and a time-out of 500 ms.
    void applySerialSettings();

    void setBitmap(const QByteArray &bmp) { m_bitmap = bmp; }
    void setText(const QString &text) { m_text = text; }
    void setBitmapGeometry(int width, int height, int x, int y);

    // The job; false when it could not be printed (the job's status 12),
    // failure() then says why.
    virtual bool printBitmap();
    virtual bool printText(int waitMs);

    // A new job: no failure yet.
    void beginJob() { m_failure = Failure::None; m_failureDetail.clear(); }
    Failure failure() const { return m_failure; }
    QString failureDetail() const { return m_failureDetail; }
    // The settings' port as the panel names it ("COM2" for port index 1).
    QString portText() const { return QStringLiteral("COM%1").arg(m_settings.port + 1); }
    // Ends the job under way within a port operation: its waits end at once
    // and nothing more is sent. Any thread; for good (the driver's end).
    void stopJob();

protected:
    PrintDriver();

    // The settings applied and the port open (else failure() says why).
    bool openPort();
    // One command sequence; written in pieces of a quarter second of the
    // line each, so that a stop need not wait for a long picture.
    void send(const QByteArray &bytes);
    // Waits `ms` unless the job is stopped; false when stopped.
    bool pause(int ms);
    bool stopped() const { return m_stop.load(); }
    void fail(Failure failure, const QString &detail = QString());
    // The job's bitmap as dots at `target` (or at its stored size without
    // scaling), packed; null when the bitmap is unusable or a buffer
    // cannot be had. `length` gets the packed size.
    std::unique_ptr<uchar[]> packedDots(const PrintBitmap &bitmap, const QSize &target, Packing packing, qint64 *length);
    // The job's geometry times a scale code's factor (1 the size itself,
    // 2 twice, 3 four times); invalid for another code.
    QSize scaledGeometry(int ratio) const;

    QByteArray m_bitmap;
    QString m_text;
    int m_bitmapX = 0;
    int m_bitmapY = 0;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    PrintSettingsRecord m_settings;
    tagConfigInfo m_serial;
    // The bitmap's BMP headers and the length of the data last sent.
    QByteArray m_header;
    qint64 m_dataLength = 0;

private:
    Failure m_failure = Failure::None;
    QString m_failureDetail;
    std::atomic_bool m_stop{ false };
    QMutex m_pauseLock;
    QWaitCondition m_wake;
};

#endif
