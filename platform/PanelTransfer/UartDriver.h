#ifndef UARTDRIVER_H
#define UARTDRIVER_H

#include "BaseDriver.h"
#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <cstring>

// A serial port (termios). The port name is the board's device file
// (e.g. "/dev/ttyS1"); open() resolves it below PANEL_ROOT.
class PANELTRANSFER_EXPORT UartDriver : public BaseDriver
{
public:
    // Seven int32 in this order (28 bytes, copied as such by callers).
    struct tagConfigInfo
    {
        qint32 timeout = 200;   // ms
        qint32 baudRate = 9600;
        qint32 parity = 0;      // 0 none, 1 odd, 2 even
        qint32 dataBits = 8;
        qint32 stopBits = 0;    // 0 one, 2 two
        qint32 flowControl = 0; // 0 off, 1 hardware, 2 XON/XOFF
        qint32 mode = 0;        // 0 RS-232, 1 RS-485, 2 RS-422
    };

    UartDriver();
    explicit UartDriver(const char *portName);
    ~UartDriver() override;

    void setPortName(const char *portName);
    const char *portName() const { return m_portName.constData(); }
    // Keeps a copy of `cfg` (read back with configInfo()) and applies it at
    // the next open, or at once when the port is open. False for values the
    // port cannot take (the copy is kept then too, open() will fail).
    bool config(const tagConfigInfo *cfg);
    // The time-out is the one in force: a probe thread may set it while the
    // polling thread reads the rest, so it lives only in BaseDriver's atomic.
    tagConfigInfo configInfo() const
    {
        tagConfigInfo info = m_config;
        info.timeout = timeout();
        return info;
    }
    static bool isValidConfig(const tagConfigInfo &cfg);

    bool isOpen() const override;
    bool open() override;
    void close() override;
    int read(void *buffer, int length) override;
    // read() waiting at most `ms` for the first byte, the time-out left as it is.
    int readFor(void *buffer, int length, int ms);
    int write(const void *data, int length) override;
    void flush(flushMod mode) override;
    // Bytes already read from the line and not handed out yet, without any
    // wait or system call; 0 when there are none. Inline: every read of an
    // answer asks it first.
    int takeReadAhead(void *buffer, int length)
    {
        const int n = qMin(length, m_aheadLen - m_aheadPos);
        if (!buffer || n <= 0)
            return 0;
        std::memcpy(buffer, m_ahead + m_aheadPos, size_t(n));
        m_aheadPos += n;
        return n;
    }

    // Device file of serial port n (1 to 3); empty for any other n.
    static const char *getPortName(unsigned char n);

private:
    bool apply();
    void applyLineMode();
    void dropReadAhead() { m_aheadPos = m_aheadLen = 0; }

    // Bytes read from the line but not yet handed out: protocols read answers
    // a byte at a time, the line is read in blocks.
    static constexpr int kReadAheadSize = 256;

    QByteArray m_portName;
    tagConfigInfo m_config;
    int m_fd = -1;
    char m_ahead[kReadAheadSize];
    int m_aheadPos = 0;
    int m_aheadLen = 0;
    // A request went out and nothing was read since: its answer is not there yet.
    bool m_answerPending = false;
};

static_assert(sizeof(UartDriver::tagConfigInfo) == 28, "the serial configuration record is 7 int32");

#endif
