/*
 * Checks the bar code and QR code items by painting them into images and reading these back with
 * the external program zbarimg. Values enter through slot_tagIdChanged(), as tag changes do;
 * prepare() must have given the item its size and colours before a picture is read. Encoding
 * counters and image cache keys show when a symbol is really rebuilt and when the old one is kept.
 * The bar code test also runs the zint program, so both tools must be installed.
 */
#include "BarCode.h"
#include "QRCodeItem.h"

#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage render(QGraphicsItem &item, const QSize &size)
{
    // Adds 20 white pixels on each side, the quiet zone a reader needs around a code. Item pixel
    // (x, y) is therefore image pixel (x + 20, y + 20).
    QImage image(size + QSize(40, 40), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(20, 20);
    QStyleOptionGraphicsItem option;
    // No view fills in the style option here, so the item's area and exposed part are given by
    // hand.
    option.rect = QRect(QPoint(0, 0), size);
    option.exposedRect = QRectF(option.rect);
    item.paint(&painter, &option, nullptr);
    return image;
}

// What zbarimg reads from a picture; empty when it finds no code.
// QR codes carry no character set: the bytes are read as they are (the
// code holds UTF-8), not as zbar's guess of a Japanese set.
QString decode(const QString &path)
{
    QProcess zbar;
    // With --raw the output is the bare text, without the symbol type in front, so it can be
    // compared directly.
    zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), path });
    // Reached on a failed start as well as on a timeout. The marker differs from every expected
    // text, so the comparison fails visibly.
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<zbarimg hung>");
    // Trimming removes the line end zbarimg adds; a test text must therefore not begin or end with
    // white space.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

QString decode(const QImage &image, const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    image.save(path);
    return decode(path);
}

void prepare(BarCode &code)
{
    code.setGeometry(QRectF(0, 0, 400, 140));
    code.setForegroundColor(Qt::black);
    code.setBackgroundColor(Qt::white);
}

void prepare(QRCodeItem &code)
{
    code.setRect(QRectF(0, 0, 240, 240));
    code.setPen(QPen(Qt::black));
    code.setBrush(QBrush(Qt::white));
}

} // namespace

class tst_CodeItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void barCodeReadsBack_data();
    void barCodeReadsBack();
    void barCodeKeepsAndHides();
    void barCodeEncodeError();
    void qrReadsBack_data();
    void qrReadsBack();
    void qrNoRedrawAlone();
    void qrLevels();
    void qrNoFile();

private:
    QTemporaryDir m_dir;
};

void tst_CodeItems::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A failure in initTestCase() makes QtTest skip the remaining tests, so a missing reader gives
    // one clear message and not a row of empty readings.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QFAIL("zbarimg (zbar-tools) is missing: run scripts/deps.sh");
}

void tst_CodeItems::barCodeReadsBack_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("number") << QVariant(23.5) << "23.5";
    QTest::newRow("text") << QVariant("PANEL-0042") << "PANEL-0042";
    QTest::newRow("integer") << QVariant(1234567) << "1234567";
}

// The item's render reads back as the tag text, as the zint CLI's picture does.
void tst_CodeItems::barCodeReadsBack()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    BarCode code;
    prepare(code);
    code.slot_tagIdChanged(value, 0, -1);
    QCOMPARE(code.encodedText(), text);
    QVERIFY(code.symbol().error().isEmpty());
    QCOMPARE(decode(render(code, QSize(400, 140)), m_dir, QStringLiteral("bar.png")), text);

    const QString reference = m_dir.filePath(QStringLiteral("zint.png"));
    QProcess zint;
    // Gives the reader a picture of the same text from another encoder: if this one fails to read
    // too, the fault is not in the item's painting.
    zint.start(QStringLiteral("zint"), { QStringLiteral("-b"), QStringLiteral("20"), QStringLiteral("-o"), reference,
                                         QStringLiteral("-d"), text });
    QVERIFY(zint.waitForFinished(20000));
    QCOMPARE(decode(reference), text);
}

void tst_CodeItems::barCodeKeepsAndHides()
{
    BarCode code;
    prepare(code);
    code.slot_tagIdChanged(QStringLiteral("A1"), 0, -1);
    // Baseline for the counter: neither the repeated value nor the null string after it may raise
    // it, and the null string must not clear A1 either.
    const int encodings = code.symbol().encodings();
    code.slot_tagIdChanged(QStringLiteral("A1"), 0, -1);
    code.slot_tagIdChanged(QString(), 0, -1);
    QCOMPARE(code.symbol().encodings(), encodings);
    QCOMPARE(code.encodedText(), QStringLiteral("A1"));
    code.setForegroundColor(Qt::blue);
    QCOMPARE(code.symbol().encodings(), encodings); // colours are taken at paint

    // The text line under the bars: the bottom row differs from a row
    // across the bars only while the text is shown.
    const auto bottomIsBars = [&] {
        const QImage image = render(code, QSize(400, 140));
        // Columns 20 to 419 are the item's 400 pixels behind the margin. Item row 137, close to
        // the bottom at 140, is compared with row 40 across the bars; one column differing in dark
        // or light is enough to say no.
        for (int x = 20; x < 420; ++x)
            if ((qGray(image.pixel(x, 20 + 137)) < 128) != (qGray(image.pixel(x, 20 + 40)) < 128))
                return false;
        return true;
    };
    code.setForegroundColor(Qt::black);
    QVERIFY(!bottomIsBars());
    code.setHideText(true);
    QVERIFY(bottomIsBars());
    QCOMPARE(decode(render(code, QSize(400, 140)), m_dir, QStringLiteral("hidden.png")), QStringLiteral("A1"));
}

void tst_CodeItems::barCodeEncodeError()
{
    BarCode code;
    prepare(code);
    // 600 digits, more than the symbol can hold, so encoding must report an error.
    code.slot_tagIdChanged(QString(300, QLatin1Char('9')).repeated(2), 0, -1);
    QVERIFY(!code.symbol().error().isEmpty());
    // The point is that paint() gets through with a failed symbol; the image itself is created by
    // render().
    QVERIFY(!render(code, QSize(400, 140)).isNull());
}

void tst_CodeItems::qrReadsBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    QTest::newRow("ascii L") << "PANEL-0042" << 0;
    QTest::newRow("unicode H") << QStringLiteral("温度 23.5") << 3;
    // Levels run from 0 to 3; a 9 is brought down to 3, and the code must still be readable.
    QTest::newRow("level 9 clamped") << "9" << 9;
}

void tst_CodeItems::qrReadsBack()
{
    QFETCH(QString, text);
    QFETCH(int, level);
    QRCodeItem code;
    prepare(code);
    code.setLevel(level);
    code.slot_tagIdChanged(text, 0, -1);
    QCOMPARE(decode(render(code, QSize(240, 240)), m_dir, QStringLiteral("qr.png")), text);
}

void tst_CodeItems::qrNoRedrawAlone()
{
    QRCodeItem code;
    prepare(code);
    // A picture exists before any value has come. QImage's cache key changes when the image is
    // replaced or altered, so an equal key means the same picture.
    const qint64 placeholder = code.picture().cacheKey();
    code.slot_tagIdChanged(QString(), 0, -1);
    QCOMPARE(code.picture().cacheKey(), placeholder);
    code.slot_tagIdChanged(QStringLiteral("X"), 0, -1);
    QCOMPARE(code.encodings(), 1);
    const qint64 first = code.picture().cacheKey();
    code.slot_tagIdChanged(QStringLiteral("X"), 0, -1);
    // A new level or pen alone does not encode again: the counter stays at 1 and the picture is
    // the same one.
    code.setLevel(2);
    code.setPen(QPen(Qt::red));
    QCOMPARE(code.encodings(), 1);
    QCOMPARE(code.picture().cacheKey(), first);

    // A hidden screen drops the value; the same value later is encoded.
    QGraphicsScene scene;
    scene.setProperty("isVisible", false);
    auto *shown = new QRCodeItem;
    scene.addItem(shown);
    // The dropped value must not be remembered as the current one, or the same Y would later be
    // taken for a repeat and never be encoded.
    shown->slot_tagIdChanged(QStringLiteral("Y"), 0, -1);
    QCOMPARE(shown->encodings(), 0);
    scene.setProperty("isVisible", true);
    shown->slot_tagIdChanged(QStringLiteral("Y"), 0, -1);
    QCOMPARE(shown->encodings(), 1);
}

// Higher levels carry more correction: the code grows.
void tst_CodeItems::qrLevels()
{
    const QString text = QStringLiteral("https://panel.example/line/4/station/12");
    int previous = 0;
    for (int level = 0; level < 4; ++level) {
        const QImage image = QRCodeItem::encode(text, level, Qt::black, Qt::white);
        // Not strictly larger: symbol sizes go in steps, so two neighbouring levels may fit the
        // same size.
        QVERIFY(image.width() >= previous);
        previous = image.width();
    }
    // Levels out of range are clamped at both ends: -3 gives the size of level 0, and 8 that of
    // level 3.
    QCOMPARE(QRCodeItem::encode(text, -3, Qt::black, Qt::white).size(),
             QRCodeItem::encode(text, 0, Qt::black, Qt::white).size());
    QCOMPARE(QRCodeItem::encode(text, 8, Qt::black, Qt::white).size(),
             QRCodeItem::encode(text, 3, Qt::black, Qt::white).size());
    // The light margin of four modules.
    const QImage image = QRCodeItem::encode(text, 0, Qt::black, Qt::white);
    // The image has one pixel per module, so row 3 is the last row of the margin and must be white
    // over the full width.
    for (int i = 0; i < image.width(); ++i)
        QCOMPARE(image.pixelColor(i, 3), QColor(Qt::white));
    QCOMPARE(image.pixelColor(4, 4), QColor(Qt::black)); // the finder's corner
}

void tst_CodeItems::qrNoFile()
{
    // Clears a file left by an earlier run, so that its presence afterwards could only come from
    // this encoding.
    QFile::remove(QStringLiteral("/tmp/qrcode.png"));
    QRCodeItem code;
    prepare(code);
    code.slot_tagIdChanged(QStringLiteral("no file"), 0, -1);
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/qrcode.png")));
}

QTEST_MAIN(tst_CodeItems)
#include "tst_CodeItems.moc"
