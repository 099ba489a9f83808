/*
 * Runs the drivers that PrintDriver::create() makes for devices 0 to 3 and compares what they send
 * with streams worked out here from the same picture or text. init() sets up a pseudo-terminal:
 * one end appears in the panel root as /dev/ttyS1, the other is read by a Python printer double. A
 * job test adjusts m_settings, builds its driver with driver(), prints, and fetches the bytes with
 * received(). The expected dots come from band() and rasterRows(), which use none of the driver
 * code and so can disagree with it.
 */
#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "PrintBitmap.h"
#include "PrintDriver.h"
#include "PrinterWeiHuangP12.h"
#include "PtyPair.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextCodec>
#include <QtTest>

namespace {

// A picture with something in every band and row: diagonal stripes.
QImage stripes(int width, int height)
{
    // In row 0 the pixels 0 to 4 are dark and 5 to 9 light, and each further row moves the pattern
    // two pixels to the left, so a mistaken row, band or bit order shows up in the bytes.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, ((x + 2 * y) / 5) % 2 ? qRgb(250, 250, 250) : qRgb(20, 30, 10));
    }
    return image;
}

QByteArray bmpOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

bool dark(const QImage &image, int x, int y)
{
    // The two stripe colours have grey values of 23 and 250, far from the threshold on either
    // side.
    return qGray(image.pixel(x, y)) < 127;
}

// The bands an 8-dot receipt printer must get, worked out from the picture
// itself: band b holds the rows 8 b to 8 b + 7 counted from the bottom.
QByteArray band(const QImage &image, int b, int columns)
{
    QByteArray bytes(columns, '\0');
    for (int x = 0; x < columns; ++x) {
        for (int k = 0; k < 8; ++k) {
            // Bit k is the dot k rows above the lowest row of the band. In a picture 64 high, band
            // 0 runs from row 63 (bit 0) up to row 56 (bit 7), and band 1 starts at row 55. The
            // caller must keep 8 * b + 7 below the height and columns within the width.
            if (dark(image, x, image.height() - 1 - (8 * b + k)))
                bytes[x] = char(bytes[x] | (1 << k));
        }
    }
    return bytes;
}

QByteArray rasterRows(const QImage &image)
{
    // Only whole bytes count: a width of 100 gives 12 bytes, and the last 4 columns are left out.
    const int rowBytes = image.width() / 8;
    QByteArray bytes(rowBytes * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < rowBytes * 8; ++x) {
            // The reverse of band(): here a light dot sets the bit. The leftmost dot is the
            // highest bit, so x = 9 is 0x40 in byte 1.
            if (!dark(image, x, y))
                bytes[y * rowBytes + x / 8] = char(bytes[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
        }
    }
    return bytes;
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// The four serial printer models against a printer double on a pty: the
// bytes each sends for bitmaps and texts, and the status checks.
class tst_SerialPrinters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settingsSetThePort_data();
    void settingsSetThePort();
    void resamplingIsBilinear();
    void labelJob_data();
    void labelJob();
    void receiptBands_data();
    void receiptBands();
    void pacedBands();
    void textWithStyles_data();
    void textWithStyles();
    void faultyPrinterStopsTheText();
    void lostLineFailsTheJob();

private:
    std::unique_ptr<PrintDriver> driver(int device, const QImage &image, bool scale = false);
    QByteArray received(int atLeast);

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<PeerProcess> m_double;
    PrintSettingsRecord m_settings;
};

void tst_SerialPrinters::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_pty = std::make_unique<PtyPair>();
    QVERIFY2(m_pty->start(), qPrintable(m_pty->errorString()));
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS1"), m_pty->first()));
    m_double = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                             QStringList { QStringLiteral(PANEL_SERIAL_PRINTER_DOUBLE), m_pty->second() });
    QVERIFY2(m_double->start(), qPrintable(m_double->errorString()));
    m_settings = PrintSettingsRecord();
    // These are codes, not plain values: 7 means 115200 baud and 1 means 8 data bits, as the rows
    // of settingsSetThePort_data() show.
    m_settings.baudRate = 7;
    m_settings.dataBit = 1;
}

void tst_SerialPrinters::cleanup()
{
    // A failed check in init() can leave the double unmade. Otherwise it is told to quit while its
    // line still exists, before the pty goes.
    if (m_double)
        m_double->writeLine(QStringLiteral("quit"));
    m_double.reset();
    m_pty.reset();
    m_root.reset();
}

std::unique_ptr<PrintDriver> tst_SerialPrinters::driver(int device, const QImage &image, bool scale)
{
    std::unique_ptr<PrintDriver> made = PrintDriver::create(device);
    // The argument overwrites m_settings.scale and the settings are handed over next, so a test
    // has to change the other fields before it calls this.
    m_settings.scale = scale;
    made->setSettings(m_settings);
    made->setBitmap(bmpOf(image));
    made->setBitmapGeometry(image.width(), image.height(), 10, 20);
    return made;
}

QByteArray tst_SerialPrinters::received(int atLeast)
{
    // The bytes are fetched only after the wait and the quiet request, so that surplus bytes
    // arriving late also upset the comparison. mid(3) cuts the leading "ok " off the answer.
    m_double->request(QStringLiteral("wait %1").arg(atLeast));
    const QString answer = m_double->request(QStringLiteral("quiet 300"));
    Q_UNUSED(answer);
    return QByteArray::fromHex(m_double->request(QStringLiteral("bytes")).mid(3).toLatin1());
}

void tst_SerialPrinters::settingsSetThePort_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<QString>("port");
    // The keys hold codes: BaudRate 3 and 9 both give 9600 and 7 gives 115200, while a missing key
    // gives 1200. DataBit 1 means 8 bits, otherwise 7, and Port 1 selects ttyS2.
    QTest::newRow("code 3") << "BaudRate=3\nDataBit=1\nParity=2\n" << 9600 << 8 << 0 << 2 << "/dev/ttyS1";
    QTest::newRow("code 9") << "BaudRate=9\nStopBit=1\nParity=3\n" << 9600 << 7 << 2 << 0 << "/dev/ttyS1";
    QTest::newRow("code 7, port 1") << "BaudRate=7\nDataBit=1\nPort=1\nParity=1\n" << 115200 << 8 << 0 << 1
                                    << "/dev/ttyS2";
    QTest::newRow("no keys") << "" << 1200 << 7 << 0 << 0 << "/dev/ttyS1";
}

// The project's keys, read as the thread reads them before each job.
void tst_SerialPrinters::settingsSetThePort()
{
    QFETCH(QString, ini);
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(int, parity);
    QFETCH(QString, port);
    QTemporaryDir project;
    QFile file(project.filePath(QStringLiteral("runtime.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[PrintSettings]\n" + ini.toUtf8());
    file.close();
    // The project path is shared by the whole process. It is put back right after loading, before
    // a failing comparison can leave the function early.
    const QString previous = HMIMetaInfo::projectPath();
    HMIMetaInfo::setProjectPath(project.path());
    std::unique_ptr<PrintDriver> made = PrintDriver::create(3);
    made->loadSettings();
    HMIMetaInfo::setProjectPath(previous);
    made->applySerialSettings();
    QCOMPARE(made->configInfo().baudRate, baud);
    QCOMPARE(made->configInfo().dataBits, dataBits);
    QCOMPARE(made->configInfo().stopBits, stopBits);
    QCOMPARE(made->configInfo().parity, parity);
    QCOMPARE(made->configInfo().timeout, 500);
    QCOMPARE(QString::fromLatin1(made->portName()), port);
    QVERIFY(!PrintDriver::create(4));
}

void tst_SerialPrinters::resamplingIsBilinear()
{
    const uchar source[] = { 10, 20, 30, 50, 100, 200 };   // P0, P1
    uchar target[4 * 3] = {};
    PrintBitmap::resample(source, 2, 1, target, 4, 1);
    // Target pixel i samples the source at i * 2 / 4. Pixel 1 falls at 0.5, halfway between P0 and
    // P1: (10 + 50) / 2 = 30, then 60 and 115. Pixel 3 falls at 1.5, beyond the last source pixel,
    // and repeats P1.
    const uchar expected[] = { 10, 20, 30, 30, 60, 115, 50, 100, 200, 50, 100, 200 };
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(target), 12), QByteArray(reinterpret_cast<const char *>(expected), 12));
}

void tst_SerialPrinters::labelJob_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("scale");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QSize>("dots");
    QTest::newRow("as stored") << QSize(200, 100) << false << QByteArray("SIZE 50 mm, 30 mm\r\nCLS\r\nBITMAP 10,20,25,100,0,")
                               << QSize(200, 100);
    QTest::newRow("odd width") << QSize(100, 20) << false << QByteArray("SIZE 50 mm, 30 mm\r\nCLS\r\nBITMAP 10,20,12,20,0,")
                               << QSize(100, 20);
    // Scaled to the label, the picture gets 8 dots per millimetre: 50 mm make 400 dots, or 50
    // bytes a row, and 30 mm make 240 rows.
    QTest::newRow("to the label") << QSize(200, 100) << true << QByteArray("SIZE 50 mm, 30 mm\r\nCLS\r\nBITMAP 10,20,50,240,0,")
                                  << QSize(400, 240);
}

// The label printer's one job: size, clear, bitmap rows (light dots 1), print.
void tst_SerialPrinters::labelJob()
{
    QFETCH(QSize, picture);
    QFETCH(bool, scale);
    QFETCH(QByteArray, head);
    QFETCH(QSize, dots);
    m_settings.wide = 50;
    m_settings.high = 30;
    const QImage image = stripes(picture.width(), picture.height());
    std::unique_ptr<PrintDriver> label = driver(0, image, scale);
    QVERIFY(label->printBitmap());
    const int rowBytes = dots.width() / 8;
    // The 13 bytes are the closing PRINT 1,1 with a CR LF before and after it. For the scaled
    // picture only the frame and the length are checked, not the resampled dots.
    const QByteArray bytes = received(head.size() + rowBytes * dots.height() + 13);
    QVERIFY2(bytes.startsWith(head), bytes.left(80).constData());
    QCOMPARE(bytes.size(), head.size() + rowBytes * dots.height() + 13);
    QVERIFY(bytes.endsWith("\r\nPRINT 1,1\r\n"));
    if (!scale)
        QCOMPARE(bytes.mid(head.size(), rowBytes * dots.height()), rasterRows(image));
}

void tst_SerialPrinters::receiptBands_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("columns");
    QTest::newRow("E36 200 x 64") << 1 << QSize(200, 64) << hex("1b4bc800") << 200;
    QTest::newRow("E36 100 x 20") << 1 << QSize(100, 20) << hex("1b4b6400") << 100;
    QTest::newRow("E36 300 wide") << 1 << QSize(300, 16) << hex("1b4b2c01") << 300;
    QTest::newRow("P12 384 wide") << 3 << QSize(384, 24) << hex("1b4b8001") << 384;
    // The two bytes after 1b4b give the column count, low byte first: ff01 is 0x01ff, or 511. Of
    // the 600 columns the last 89 are not sent.
    QTest::newRow("P12 600 wide") << 3 << QSize(600, 16) << hex("1b4bff01") << 511;
}

// E36: bands from the bottom, each ended by CR LF; P12: from the top, each
// ended by CR, then a feed and the cut.
void tst_SerialPrinters::receiptBands()
{
    QFETCH(int, device);
    QFETCH(QSize, picture);
    QFETCH(QByteArray, command);
    QFETCH(int, columns);
    const QImage image = stripes(picture.width(), picture.height());
    std::unique_ptr<PrintDriver> receipt = driver(device, image);
    QVERIFY(receipt->printBitmap());
    // Rows that do not fill a band are dropped: a height of 20 gives 2 bands, and the top 4 rows
    // are never expected.
    const int bands = picture.height() / 8;
    QByteArray expected;
    if (device == 1) {
        expected = hex("1b40") + hex("0d0a") + hex("1b3100") + hex("0d0a");
        for (int b = 0; b < bands; ++b)
            expected += command + band(image, b, columns) + hex("0d0a");
    } else {
        expected = hex("1b40") + hex("1b3300");
        // band() counts from the bottom, so the index runs down to send the top band first.
        for (int b = bands - 1; b >= 0; --b)
            expected += command + band(image, b, columns) + hex("0d");
        expected += hex("1b6408") + hex("1d560030");
    }
    QCOMPARE(received(expected.size()).toHex(), expected.toHex());
}

// E31: 100 ms before each band, ended by CR, two line ends after the last.
void tst_SerialPrinters::pacedBands()
{
    const QImage image = stripes(300, 32);
    std::unique_ptr<PrintDriver> receipt = driver(2, image);
    QVERIFY(receipt->printBitmap());
    QByteArray expected = hex("1b40") + hex("0d0a") + hex("1b3100") + hex("0d0a");
    for (int b = 0; b < 4; ++b)
        expected += hex("1b4b2c01") + band(image, b, 300) + hex("0d");
    expected += hex("0d0a0d0a");
    QCOMPARE(received(expected.size()).toHex(), expected.toHex());
    const QStringList marks = m_double->request(QStringLiteral("marks 1b4b2c01")).mid(3).split(QLatin1Char(' '));
    QCOMPARE(marks.size(), 4);
    // The marks are the double's reading times: a band read late on a busy
    // machine shortens the next gap, never the sum of the pauses.
    for (int i = 1; i < marks.size(); ++i)
        QVERIFY2(marks.at(i).toInt() - marks.at(i - 1).toInt() >= 50, qPrintable(marks.join(QLatin1Char(' '))));
    // Four marks enclose three pauses, nominally 300 ms together, of which at least 270 must show.
    QVERIFY2(marks.last().toInt() - marks.first().toInt() >= 3 * 90, qPrintable(marks.join(QLatin1Char(' '))));
}

void tst_SerialPrinters::textWithStyles_data()
{
    QTest::addColumn<int>("cutMode");
    QTest::newRow("cut") << 0;
    QTest::newRow("no cut") << 1;
}

// Title, plain, empty and heading lines, in GBK, with the feed, the wait and
// the closing status check; the cut only with "CutMode" 0.
void tst_SerialPrinters::textWithStyles()
{
    QFETCH(int, cutMode);
    m_settings.cutMode = cutMode;
    std::unique_ptr<PrintDriver> receipt = driver(3, stripes(8, 8));
    // A double semicolon separates the lines, so four of them in a row leave an empty line between
    // Speed and Done. A trailing #0 makes a title and #1 a heading; the mark itself is not
    // printed.
    receipt->setText(QStringLiteral("Batch 中#0;;Speed;;;;Done#1"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(receipt->printText(400));
    QVERIFY(clock.elapsed() >= 400);
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("Batch 中"));
    QCOMPARE(gbk.right(2), hex("d6d0"));
    // Only the title and the heading are preceded by style bytes; Speed and the empty line add
    // just their text and a CR. The status request 100402 stands near the start and again after
    // the feed.
    QByteArray expected = hex("1b40") + hex("100402") + hex("1b3332") + hex("1b61011d2111") + gbk + hex("0d")
                          + QByteArray("Speed") + hex("0d") + hex("0d") + hex("1b61001d2101") + QByteArray("Done")
                          + hex("0d") + hex("1b6402") + hex("100402");
    if (cutMode == 0)
        expected += hex("1d560030");
    QCOMPARE(received(expected.size()).toHex(), expected.toHex());
    QCOMPARE(m_double->request(QStringLiteral("requests")), QStringLiteral("ok 2"));
}

void tst_SerialPrinters::faultyPrinterStopsTheText()
{
    QCOMPARE(m_double->request(QStringLiteral("status 20")), QStringLiteral("ok"));
    std::unique_ptr<PrintDriver> receipt = driver(3, stripes(8, 8));
    receipt->setText(QStringLiteral("Batch#0"));
    QVERIFY(!receipt->printText(300));
    // The job must stop after the reset and the status request, 2 + 3 bytes, with none of the text
    // sent.
    QCOMPARE(received(5).toHex(), (hex("1b40") + hex("100402")).toHex());

    // Silent printer: not ready either; the label printer prints no text.
    QCOMPARE(m_double->request(QStringLiteral("silent")), QStringLiteral("ok"));
    // The cast relies on device 3 being made as a PrinterWeiHuangP12; a static_cast does not check
    // this.
    QVERIFY(!static_cast<PrinterWeiHuangP12 *>(receipt.get())->checkStatus());
    QVERIFY(!driver(0, stripes(8, 8))->printText(300));
}

// A port that cannot be opened, a bitmap that is no BMP: the job fails.
void tst_SerialPrinters::lostLineFailsTheJob()
{
    std::unique_ptr<PrintDriver> receipt = driver(1, stripes(16, 16));
    // The pty goes after the driver was set up but before it prints, which leaves the /dev/ttyS1
    // link from init() without its target.
    m_pty.reset();
    QVERIFY(!receipt->printBitmap());
    std::unique_ptr<PrintDriver> broken = driver(3, stripes(16, 16));
    broken->setBitmap(QByteArray("BM") + QByteArray(60, '\x7f'));
    QVERIFY(!broken->printBitmap());
}

QTEST_MAIN(tst_SerialPrinters)
#include "tst_SerialPrinters.moc"
