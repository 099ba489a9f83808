/*
 * Plays generated GIF files through display items and checks which frame is shown by its colour.
 * Files are written into a temporary project whose images folder the items read from. A test puts
 * an item into a scene, sets the scene's "isVisible" property, starts play through the tag slot
 * and then moves a made-up clock forward, polling isTimeUp() and calling slot_timeout(). Decoded
 * frames sit in one cache shared by the items, which counts the users of a file, so the tests also
 * follow when it lets a file go.
 */
#include "GifDisplayItem.h"
#include "GifFrameCache.h"
#include "HMIMetaInfo.h"

#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// File frame i is one colour that names it: red i mod 256, green 128 per 256 frames.
QColor frameColour(int i)
{
    // Frame 299 becomes red 43, green 128. Colours stay distinct and valid up to frame 511; at 512
    // green would reach 256, beyond what QColor takes.
    return QColor(i % 256, (i / 256) * 128, 0);
}

QImage render(GifDisplayItem &item)
{
    // The image takes its size from the item, so the geometry has to be set before rendering.
    // Pixels the item leaves alone stay white.
    QImage image(item.geometry().size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    return image;
}

} // namespace

class tst_GifDisplayItem : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests, which rely on the project path and the files it makes.
    void initTestCase();
    void speed_data();
    void speed();
    void longFileSampled();
    void stopAndRestart();
    void sharedFileHiddenShownDeleted();
    void namesOutsideImagesRefused_data();
    void namesOutsideImagesRefused();

private:
    bool makeGif(const QString &name, int frames);
    void step(GifDisplayItem &item, QDateTime *clock);

    // Holds the raw file, the images folder and the copies for the whole run, and removes them
    // when the test object goes.
    QTemporaryDir m_project;
};

// A GIF of 16 x 16 frames, each one colour, written plainly: every pixel an
// LZW code of its own after a clear code, so the code size stays 3 bits.
QByteArray solidFramesGif(int frames)
{
    QByteArray gif("GIF89a");
    // GIF stores 16-bit values low byte first: 300 would be written as 0x2c, 0x01.
    const auto word = [&gif](int v) { gif.append(char(v & 0xff)).append(char(v >> 8)); };
    word(16);
    word(16);
    gif.append(char(0x00)).append(char(0)).append(char(0)); // no global table
    for (int i = 0; i < frames; ++i) {
        // The length is given because the bytes contain zeros, at which an append without it would
        // stop.
        gif.append("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8); // 100 ms
        gif.append(char(0x2c));
        word(0);
        word(0);
        word(16);
        word(16);
        gif.append(char(0x80)); // local table of 2 colours
        const QColor c = frameColour(i);
        // The frame's colour is entry 0 of its own table, and the pixels below use index 0
        // throughout.
        gif.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
        gif.append(char(0)).append(char(0)).append(char(0));
        gif.append(char(2)); // minimum code size
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        const auto put = [&](int code) {
            // Codes are packed from the low bit up. New bits go above the waiting ones and full
            // bytes leave from the bottom, so at most 7 bits wait between calls.
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int p = 0; p < 256; ++p) {
            // With a minimum code size of 2, code 4 clears the table and 5 ends the data. Clearing
            // before each pixel keeps the table from growing, which would widen the codes and
            // break the fixed 3 bits.
            put(4);
            put(0);
        }
        put(5);
        // A frame has 256 * 2 + 1 = 513 codes or 1539 bits: 192 full bytes and 3 bits left over,
        // which need this last byte.
        if (count > 0)
            data.append(char(bits & 0xff));
        for (int at = 0; at < data.size(); at += 255) {
            // A block states its length in one byte, so it holds at most 255 bytes. The 193 bytes
            // of a frame fit in one.
            const QByteArray block = data.mid(at, 255);
            gif.append(char(block.size())).append(block);
        }
        // A block of length 0 ends the frame's data.
        gif.append(char(0));
    }
    gif.append(char(0x3b));
    return gif;
}

bool tst_GifDisplayItem::makeGif(const QString &name, int frames)
{
    const QString raw = m_project.filePath(QStringLiteral("raw.gif"));
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly) || file.write(solidFramesGif(frames)) < 0)
        return false;
    // Closing writes out buffered data, so that the other process reads a complete file. gifsicle
    // has to be installed; if it cannot start or reports an error, the result is not 0 and the
    // function returns false.
    file.close();
    // gifsicle checks and rewrites it, as a GIF tool would have saved it.
    return QProcess::execute(QStringLiteral("gifsicle"),
                             { QStringLiteral("--delay=10"), QStringLiteral("--loopcount=forever"), raw,
                               QStringLiteral("-o"), m_project.filePath(QStringLiteral("images/") + name) })
        == 0;
}

// Moves the caller's clock on by exactly one interval of the item, so the poll must find a frame
// due, and then shows that frame.
void tst_GifDisplayItem::step(GifDisplayItem &item, QDateTime *clock)
{
    *clock = clock->addMSecs(item.frameInterval());
    QVERIFY(item.isTimeUp(*clock));
    item.slot_timeout();
}

void tst_GifDisplayItem::initTestCase()
{
    // Must exist before makeGif(), whose output goes into this folder.
    QVERIFY(QDir(m_project.path()).mkpath(QStringLiteral("images")));
    HMIMetaInfo::setProjectPath(m_project.path());
    QVERIFY(makeGif(QStringLiteral("long.gif"), 300));
    QVERIFY(makeGif(QStringLiteral("short.gif"), 4));
}

void tst_GifDisplayItem::speed_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("interval");
    // The interval is 10000 / speed in whole ms: 50 gives 200 and 300 gives 33. Zero and negative
    // speeds give 10000, the same as a speed of 1.
    QTest::newRow("0") << 0 << 10000;
    QTest::newRow("-5") << -5 << 10000;
    QTest::newRow("50") << 50 << 200;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("200") << 200 << 50;
    QTest::newRow("300") << 300 << 33;
}

void tst_GifDisplayItem::speed()
{
    QFETCH(int, speed);
    QFETCH(int, interval);
    GifDisplayItem item;
    item.setSpeedValue(speed);
    QCOMPARE(item.frameInterval(), interval);
}

void tst_GifDisplayItem::longFileSampled()
{
    QGraphicsScene scene;
    // The item takes this property as the sign that its screen is shown; while it is false, no
    // frame is due.
    scene.setProperty("isVisible", true);
    auto *item = new GifDisplayItem;
    scene.addItem(item);
    item->setGeometry(QRectF(0, 0, 16, 16));
    item->setPixmapName(QStringLiteral("long.gif"));
    // The 300 frames of the file are thinned out to 120, one for every 2.5.
    QCOMPARE(GifFrameCache::instance().frameCount(item->filePath()), 120);
    item->slot_tagIdChanged(1, 0, 1);
    QDateTime clock = kStart;
    QVERIFY(!item->isTimeUp(clock)); // sees the screen shown
    QVERIFY(!item->isTimeUp(clock)); // starts the timing
    for (int k = 0; k < 120; ++k) {
        step(*item, &clock);
        // Frame k comes from file frame k * 2.5, rounded half up: 1 gives 3, 2 gives 5, and the
        // last, 119, gives 298.
        const int file = int(std::floor(k * 2.5 + 0.5));
        // The middle of the 16 by 16 image, clear of its borders.
        const QColor seen = render(*item).pixelColor(8, 8);
        QVERIFY2(seen == frameColour(file), qPrintable(QString("frame %1: %2, file frame %3").arg(k).arg(seen.name()).arg(file)));
    }
    step(*item, &clock);
    QCOMPARE(item->shownFrame(), 0); // round again
    QVERIFY(GifFrameCache::instance().storedFrames(item->filePath()) <= GifFrameCache::MaxFrames);
}

void tst_GifDisplayItem::stopAndRestart()
{
    QGraphicsScene scene;
    scene.setProperty("isVisible", true);
    auto *item = new GifDisplayItem;
    scene.addItem(item);
    item->setGeometry(QRectF(0, 0, 16, 16));
    item->setPixmapName(QStringLiteral("short.gif"));
    QCOMPARE(render(*item).pixelColor(8, 8), QColor(Qt::white)); // never played: nothing
    item->slot_tagIdChanged(1, 0, 1);
    QDateTime clock = kStart;
    // Two polls as above: the first notices the shown screen, the second starts the timing.
    item->isTimeUp(clock);
    item->isTimeUp(clock);
    step(*item, &clock);
    step(*item, &clock);
    // The first step shows frame 0 and the second frame 1, so after two steps frame 1 is visible.
    QCOMPARE(render(*item).pixelColor(8, 8), frameColour(1));
    item->slot_tagIdChanged(0, 0, 1);
    QVERIFY(!item->playing());
    QCOMPARE(render(*item).pixelColor(8, 8), frameColour(0)); // stopped: the first frame
    // A text that is no number must not start the play.
    item->slot_tagIdChanged(QStringLiteral("#####"), 0, 1);
    QVERIFY(!item->playing());
    item->slot_tagIdChanged(1, 0, 1);
    QCOMPARE(item->frameIndex(), 0);
    // No new starting polls are needed: the clock has stood still since the last due frame, so one
    // interval later the next is due.
    step(*item, &clock);
    QCOMPARE(item->shownFrame(), 0);

    // Hidden and shown again: the first frame until the next is due.
    scene.setProperty("isVisible", false);
    // The item learns of the hiding through this poll, and of the return through the next one,
    // which also brings back the first frame.
    QVERIFY(!item->isTimeUp(clock));
    scene.setProperty("isVisible", true);
    QVERIFY(!item->isTimeUp(clock));
    QCOMPARE(render(*item).pixelColor(8, 8), frameColour(0));
    step(*item, &clock);
    QCOMPARE(item->shownFrame(), 0);
    step(*item, &clock);
    QCOMPARE(render(*item).pixelColor(8, 8), frameColour(1));
}

// One item hiding must not take the frames the other still draws.
void tst_GifDisplayItem::sharedFileHiddenShownDeleted()
{
    QGraphicsScene first;
    QGraphicsScene second;
    first.setProperty("isVisible", true);
    second.setProperty("isVisible", true);
    auto *a = new GifDisplayItem;
    auto *b = new GifDisplayItem;
    first.addItem(a);
    second.addItem(b);
    // Has to be the same path the items use, since the cache is asked by path.
    const QString path = m_project.filePath(QStringLiteral("images/short.gif"));
    for (GifDisplayItem *item : { a, b }) {
        item->setGeometry(QRectF(0, 0, 16, 16));
        item->setPixmapName(QStringLiteral("short.gif"));
        item->slot_tagIdChanged(1, 0, 1);
    }
    QDateTime clock = kStart;
    for (GifDisplayItem *item : { a, b }) {
        item->isTimeUp(clock);
        item->isTimeUp(clock);
    }
    for (int i = 0; i < 3; ++i) {
        step(*a, &clock);
        // Takes back the step of the first item, so both are polled at the same times and a round
        // costs one interval.
        clock = clock.addMSecs(-a->frameInterval());
        step(*b, &clock);
    }
    QCOMPARE(GifFrameCache::instance().users(path), 2);
    first.setProperty("isVisible", false);
    QVERIFY(!a->isTimeUp(clock));
    // Hiding gives up the first item's use of the file. The decoder stays for the other item,
    // which still draws frame 2 after its three steps.
    QCOMPARE(GifFrameCache::instance().users(path), 1);
    QVERIFY(GifFrameCache::instance().hasDecoder(path));
    QCOMPARE(render(*b).pixelColor(8, 8), frameColour(2));

    // An item may be deleted while in a scene; its destructor takes it out. With this last user
    // gone, the cache drops the decoder.
    delete b;
    QCOMPARE(GifFrameCache::instance().users(path), 0);
    QVERIFY(!GifFrameCache::instance().hasDecoder(path));
    QCOMPARE(render(*a).pixelColor(8, 8), QColor(Qt::white)); // released: nothing drawn, nothing freed touched

    first.setProperty("isVisible", true);
    // This poll notices that the screen is back; the step after it starts again from frame 0.
    QVERIFY(!a->isTimeUp(clock));
    step(*a, &clock);
    QCOMPARE(render(*a).pixelColor(8, 8), frameColour(0));
    delete a;
    QCOMPARE(GifFrameCache::instance().users(path), 0);
}

void tst_GifDisplayItem::namesOutsideImagesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../x";
    QTest::newRow("folder") << "a/b";
    QTest::newRow("backslash") << "a\\b.gif";
}

void tst_GifDisplayItem::namesOutsideImagesRefused()
{
    QFETCH(QString, name);
    QVERIFY(makeGif(QStringLiteral("short.gif"), 4));
    // Puts a real file where "../x" would lead, so a refusal comes from the name and not from a
    // missing file. For later rows the copy exists already and QFile::copy() leaves it as it is.
    QFile::copy(m_project.filePath(QStringLiteral("images/short.gif")), m_project.filePath(QStringLiteral("x.gif")));
    GifDisplayItem item;
    item.setPixmapName(QStringLiteral("short.gif"));
    item.slot_fileTagIdChanged(name, 0, 2);
    // A refused name from the tag leaves the previous picture in place, whereas setPixmapName()
    // with such a name ends in an empty file path.
    QCOMPARE(item.pixmapName(), QStringLiteral("short.gif"));
    item.setPixmapName(name + QStringLiteral(".gif"));
    QVERIFY(item.filePath().isEmpty());
    item.slot_fileTagIdChanged(QStringLiteral("short"), 0, 2); // ".gif" appended
    QCOMPARE(item.pixmapName(), QStringLiteral("short.gif"));
    // Nothing but the extension is no file name, so the current one is kept.
    item.slot_fileTagIdChanged(QStringLiteral(".gif"), 0, 2);
    QCOMPARE(item.pixmapName(), QStringLiteral("short.gif"));
}

QTEST_MAIN(tst_GifDisplayItem)
#include "tst_GifDisplayItem.moc"
