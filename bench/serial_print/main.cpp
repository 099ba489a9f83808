// A P12 receipt printer's job on a socat pty, the printer double at the
// other end: a bitmap of a 384 x 480 region (60 bands of 384 dots) and a
// 40-line text, each from the serial-printer thread's start to its end with
// status 4, beside a bare termios loop on the same pty writing the same bytes
// in the same steps (the initialise, the status request and its 100 ms
// answer, the lines, the feed, the 300 ms delay, the closing check, the cut).
// Turns alternate (the thread first on even turns); each prints both times,
// the ratio and the load average; the figure is the median of the per-turn
// ratios. Goal: the thread's job at most 1.2 times the bare loop's.
//
//   bench_serial_print [turns]
#include "BenchFigures.h"
#include "HMIMetaInfo.h"
#include "LoadAverage.h"
#include "PeerProcess.h"
#include "PrintDriverThread.h"
#include "PtyPair.h"

#include <QBuffer>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Lines = 40;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QString receiptText()
{
    QStringList lines { QStringLiteral("Receipt#0") };
    for (int i = 1; i < Lines - 1; ++i)
        lines << QStringLiteral("Line %1: batch 4711, speed 1200 rpm").arg(i);
    lines << QStringLiteral("Done#1");
    return lines.join(QStringLiteral(";;"));
}

QByteArray regionBmp()
{
    QImage image(384, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, ((x / 7 + y / 5) % 3) ? qRgb(240, 240, 240) : qRgb(30, 30, 30));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The bare loop: a raw termios line and the same protocol steps.
class BareLine
{
public:
    explicit BareLine(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
        termios tio {};
        tcgetattr(m_fd, &tio);
        cfmakeraw(&tio);
        cfsetspeed(&tio, B115200);
        tcsetattr(m_fd, TCSANOW, &tio);
    }
    ~BareLine() { ::close(m_fd); }
    void send(const QByteArray &bytes) { (void)!::write(m_fd, bytes.constData(), size_t(bytes.size())); }
    bool ready()
    {
        tcflush(m_fd, TCIFLUSH);
        send(hex("100402"));
        usleep(100 * 1000);
        pollfd p { m_fd, POLLIN, 0 };
        char status = 0;
        return ::poll(&p, 1, 500) == 1 && ::read(m_fd, &status, 1) == 1 && (uchar(status) & 0x60) == 0;
    }

private:
    int m_fd = -1;
};

void bareBitmap(BareLine &line, const QByteArray &bands, int width, int count)
{
    line.send(hex("1b40"));
    line.send(hex("1b3300"));
    for (int band = count - 1; band >= 0; --band) {
        line.send(hex("1b4b8001"));
        line.send(bands.mid(band * width, width));
        line.send(hex("0d"));
    }
    line.send(hex("1b6408"));
    line.send(hex("1d560030"));
}

void bareText(BareLine &line, const QString &text)
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    line.send(hex("1b40"));
    if (!line.ready())
        return;
    line.send(hex("1b3332"));
    for (QString part : text.split(QStringLiteral(";;"))) {
        if (part.endsWith(QLatin1String("#0"))) {
            line.send(hex("1b61011d2111"));
            part.chop(2);
        } else if (part.endsWith(QLatin1String("#1"))) {
            line.send(hex("1b61001d2101"));
            part.chop(2);
        }
        line.send(gbk->fromUnicode(part));
        line.send(hex("0d"));
    }
    line.send(hex("1b6402"));
    usleep(300 * 1000);
    if (line.ready())
        line.send(hex("1d560030"));
}

// The bands of the picture as the P12 takes them (dark dots 1, bit k the
// stored row 8 b + k), made once: the bare loop's data.
QByteArray bandsOf(const QByteArray &bmp, int *width, int *count)
{
    const QImage image = QImage::fromData(bmp, "BMP");
    *width = image.width();
    *count = image.height() / 8;
    QByteArray bands(*width * *count, '\0');
    for (int b = 0; b < *count; ++b) {
        for (int k = 0; k < 8; ++k) {
            const int y = image.height() - 1 - (8 * b + k);
            for (int x = 0; x < *width; ++x) {
                if (qGray(image.pixel(x, y)) <= 126)
                    bands[b * *width + x] = char(bands[b * *width + x] | (1 << k));
            }
        }
    }
    return bands;
}

double threadJobMs(PrintDriverThread *printer, int mode, const QByteArray &bmp, const QString &text)
{
    QElapsedTimer clock;
    clock.start();
    printer->setMode(mode);
    printer->setBitmapGeometry(384, 480, 0, 0);
    printer->setBitmap(bmp);
    printer->setText(text);
    printer->setParameterFromTag(0);
    printer->startPrint();
    printer->wait();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? QByteArray(argv[1]).toInt() : 7;
    QTemporaryDir root;
    qputenv("PANEL_ROOT", QFile::encodeName(root.path()));
    QDir().mkpath(root.filePath(QStringLiteral("dev")));
    PtyPair panelLine;
    if (!panelLine.start())
        return 1;
    QFile::link(panelLine.first(), root.filePath(QStringLiteral("dev/ttyS1")));
    PeerProcess sink(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_SERIAL_PRINTER_DOUBLE), panelLine.second() });
    if (!sink.start())
        return 1;
    QFile ini(root.filePath(QStringLiteral("runtime.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[PrintSettings]\nEnable=true\nDevice=3\nPort=0\nBaudRate=7\nDataBit=1\n");
    ini.close();
    HMIMetaInfo::setProjectPath(root.path());
    PrintDriverThread *printer = PrintDriverThread::instance();
    const QByteArray bmp = regionBmp();
    const QString text = receiptText();
    int width = 0;
    int count = 0;
    const QByteArray bands = bandsOf(bmp, &width, &count);

    // The bare loop on a pty pair of its own, to the same kind of sink.
    PtyPair bareLinePair;
    if (!bareLinePair.start())
        return 1;
    PeerProcess bareSink(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_SERIAL_PRINTER_DOUBLE), bareLinePair.second() });
    if (!bareSink.start())
        return 1;
    BareLine bare(bareLinePair.first());

    // Unmeasured once, and the same bytes on both lines.
    threadJobMs(printer, 0, bmp, text);
    bareBitmap(bare, bands, width, count);
    sink.request(QStringLiteral("quiet 300"));
    bareSink.request(QStringLiteral("quiet 300"));
    const bool same = sink.request(QStringLiteral("bytes")) == bareSink.request(QStringLiteral("bytes"));
    std::printf("the bare loop's bitmap bytes %s the thread's\n", same ? "equal" : "DIFFER FROM");

    std::vector<double> ratios, panelMs, bareMs, bitmapRatios;
    for (int turn = 0; turn < turns; ++turn) {
        double panel = 0;
        double reference = 0;
        double panelBitmap = 0;
        double bareBitmapMs = 0;
        auto runPanel = [&] {
            panelBitmap = threadJobMs(printer, 0, bmp, text);
            panel = panelBitmap + threadJobMs(printer, 1, bmp, text);
        };
        auto runBare = [&] {
            QElapsedTimer clock;
            clock.start();
            bareBitmap(bare, bands, width, count);
            bareBitmapMs = clock.nsecsElapsed() / 1e6;
            bareText(bare, text);
            reference = clock.nsecsElapsed() / 1e6;
        };
        if (turn % 2 == 0) {
            runPanel();
            runBare();
        } else {
            runBare();
            runPanel();
        }
        panelMs.push_back(panel);
        bareMs.push_back(reference);
        ratios.push_back(panel / reference);
        bitmapRatios.push_back(panelBitmap / bareBitmapMs);
        std::printf("turn %d: thread %.1f ms, bare loop %.1f ms, ratio %.3f (the bitmap alone %.2f ms beside %.2f ms), "
                    "load %.1f\n",
                    turn + 1, panel, reference, ratios.back(), panelBitmap, bareBitmapMs, loadAverageNow());
        std::fflush(stdout);
        sink.request(QStringLiteral("clear"));
        bareSink.request(QStringLiteral("clear"));
    }
    PrintDriverThread::releaseInstance();
    const double ratio = BenchFigures::median(ratios);
    std::printf("median: thread %.1f ms, bare loop %.1f ms, ratio %.3f\n", BenchFigures::median(panelMs),
                BenchFigures::median(bareMs), ratio);
    std::printf("the bitmap job alone (resampling, packing and the thread's start included): ratio %.2f\n",
                BenchFigures::median(bitmapRatios));
    std::printf("goal: at most 1.2 times the bare loop's time: %s\n", ratio <= 1.2 ? "met" : "missed");
    printLoadAverage();
    return 0;
}
