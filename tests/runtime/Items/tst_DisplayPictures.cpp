/*
 * Checks how GraphicsView items and AbstractItem::setupPixmap() turn a picture name into pixels.
 * initTestCase() builds a temporary project whose images folder holds a PNG drawn here and
 * metafiles written by a Python script, then makes it the current project, so the tests can pass
 * bare file names. Items are painted straight into transparent images and single pixels are
 * compared, alpha 0 meaning that nothing was drawn. A failed load is also recognised by its one
 * debug message with "fn=", collected by a MessageLog that has to exist before the load.
 */
#include "AbstractItem.h"
#include "GraphicsView.h"
#include "HMIMetaInfo.h"
#include "MessageLog.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage render(GraphicsView &item, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(QPointF(0, 0), size);
    item.paint(&painter, &option, nullptr);
    return image;
}

// A 4 x 4 picture in quadrants: red, green over blue, white.
QImage quadrants()
{
    // The four fills cover all 16 pixels, so the uninitialised image needs no clearing. Four
    // different corners make each flip recognisable.
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 2, 2, Qt::red);
    painter.fillRect(2, 0, 2, 2, Qt::green);
    painter.fillRect(0, 2, 2, 2, Qt::blue);
    painter.fillRect(2, 2, 2, 2, Qt::white);
    return image;
}

QColor topLeft(const QPixmap &pixmap)
{
    return pixmap.toImage().pixelColor(0, 0);
}

} // namespace

// Picture items and the metafile readers behind the project's pictures.
class tst_DisplayPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void flipsInAnyOrder_data();
    void flipsInAnyOrder();
    void stretchedOrAtOwnSize();
    void rotationAndTransformAsItem();
    void unloadableNameDrawsOnlyTheFill();
    void metafilesDrawTheirPicture_data();
    void metafilesDrawTheirPicture();
    void damagedMetafilesStayTransparent_data();
    void damagedMetafilesStayTransparent();

private:
    QTemporaryDir m_project;
};

void tst_DisplayPictures::initTestCase()
{
    const QString images = m_project.filePath(QStringLiteral("images"));
    QVERIFY(QDir().mkpath(images));
    QVERIFY(quadrants().save(images + QStringLiteral("/quad.png")));
    QProcess maker;
    // The script's path is a macro supplied by the build, and python3 has to be on the search
    // path. A missing interpreter or a failing script stops the whole test here, before a picture
    // is looked for.
    maker.start(QStringLiteral("python3"), { QStringLiteral(PANEL_METAFILE_MAKER), images });
    QVERIFY(maker.waitForFinished(30000));
    QCOMPARE(maker.exitCode(), 0);
    // The same content under an upper-case suffix shows that the metafile type is recognised
    // regardless of case.
    QVERIFY(QFile::copy(images + QStringLiteral("/red.wmf"), images + QStringLiteral("/upper.WMF")));
    QFile big(images + QStringLiteral("/huge.emf"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QFile red(images + QStringLiteral("/red.emf"));
    QVERIFY(red.open(QIODevice::ReadOnly));
    // The file begins with a complete, valid EMF and is then stretched to 33 MB. Its size alone,
    // above the limit of 32 MB, is therefore the reason to refuse it.
    QVERIFY(big.write(red.readAll()) > 0);
    QVERIFY(big.resize(33 * 1024 * 1024));
    HMIMetaInfo::setProjectPath(m_project.path());
}

void tst_DisplayPictures::cleanupTestCase()
{
    HMIMetaInfo::setClean();
}

void tst_DisplayPictures::flipsInAnyOrder_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QColor>("corner");
    QTest::newRow("none") << false << false << QColor(Qt::red);
    // The colour expected at the top left is the one the flip brings there: green from the right,
    // blue from below, white from the opposite corner.
    QTest::newRow("horizontal") << true << false << QColor(Qt::green);
    QTest::newRow("vertical") << false << true << QColor(Qt::blue);
    QTest::newRow("both: half turn") << true << true << QColor(Qt::white);
}

void tst_DisplayPictures::flipsInAnyOrder()
{
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(QColor, corner);
    // One item gets its flips before the picture and the other after it. Both must end with the
    // same pixels, since a loaded project may set the properties in either order.
    GraphicsView before;
    before.setFlipHorFlag(horizontal);
    before.setFlipVerFlag(vertical);
    before.setPixmapName(QStringLiteral("quad.png"));
    GraphicsView after;
    after.setPixmapName(QStringLiteral("quad.png"));
    after.setFlipHorFlag(horizontal);
    after.setFlipVerFlag(vertical);
    QCOMPARE(before.displayPixmap().toImage(), after.displayPixmap().toImage());
    QCOMPARE(topLeft(after.displayPixmap()), corner);
}

void tst_DisplayPictures::stretchedOrAtOwnSize()
{
    GraphicsView item;
    item.setGeometry(QRectF(0, 0, 40, 40));
    item.setPixmapName(QStringLiteral("quad.png"));
    QImage image = render(item, QSize(40, 40));
    // Stretched to 40 by 40, each quadrant covers 20 by 20 pixels.
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(image.pixelColor(35, 35), QColor(Qt::white));

    item.setUseOriginSize(true);
    image = render(item, QSize(40, 40));
    QCOMPARE(image.pixelColor(5, 5).alpha(), 0);
    // At its own size the 4 by 4 picture is centred: (40 - 4) / 2 = 18, so it covers 18 to 21 both
    // ways. The samples are its first and last pixel and one just outside.
    QCOMPARE(image.pixelColor(18, 18), QColor(Qt::red));
    QCOMPARE(image.pixelColor(21, 21), QColor(Qt::white));
    QCOMPARE(image.pixelColor(23, 23).alpha(), 0);
}

void tst_DisplayPictures::rotationAndTransformAsItem()
{
    GraphicsView item;
    item.setProperty("rotateVal", 90.0);
    QCOMPARE(item.property("rotateVal").toReal(), 90.0);
    QCOMPARE(item.rotation(), 90.0);
    item.setViewTransform(QTransform::fromScale(2, 2));
    // The second transform replaces the first. Were they combined, the scale by 2 would still be
    // in the result.
    item.setViewTransform(QTransform::fromTranslate(5, 7));
    QCOMPARE(item.transform(), QTransform::fromTranslate(5, 7));
    item.setFlashingEnabled(false);
    QCOMPARE(item.property("flashingEnabled").toBool(), false);
}

void tst_DisplayPictures::unloadableNameDrawsOnlyTheFill()
{
    MessageLog log;
    GraphicsView item;
    item.setGeometry(QRectF(0, 0, 20, 20));
    item.setBackgroundColor(Qt::blue);
    item.setFillStyle(1);
    item.setPixmapName(QStringLiteral("nothing-here.png"));
    QVERIFY(item.displayPixmap().isNull());
    const QImage image = render(item, QSize(20, 20));
    // The fill covers the whole item up to its corner, although there is no picture to lay over
    // it.
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
    // Setting the name, asking for the pixmap and painting together report the failure once, so a
    // repaint does not fill the log.
    QCOMPARE(log.messages(QtDebugMsg, "fn=").size(), 1);
}

void tst_DisplayPictures::metafilesDrawTheirPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("wmf") << QStringLiteral("red.wmf");
    QTest::newRow("upper-case suffix") << QStringLiteral("upper.WMF");
    QTest::newRow("emf") << QStringLiteral("red.emf");
}

void tst_DisplayPictures::metafilesDrawTheirPicture()
{
    QFETCH(QString, name);
    MessageLog log;
    const QImage image = AbstractItem::setupPixmap(name, QSize(80, 60)).toImage();
    QCOMPARE(image.size(), QSize(80, 60));
    const QColor middle = image.pixelColor(40, 30);
    // The limits leave room for colour rounding, but the middle must be opaque red.
    QVERIFY2(middle.red() > 200 && middle.green() < 50 && middle.blue() < 50 && middle.alpha() == 255,
             qPrintable(middle.name(QColor::HexArgb)));
    // The red shape does not reach the edges. Transparent corners show that the area around it was
    // not filled with a paper colour.
    for (const QPoint &corner : { QPoint(1, 1), QPoint(78, 1), QPoint(1, 58), QPoint(78, 58) })
        QCOMPARE(image.pixelColor(corner).alpha(), 0);
    QCOMPARE(log.messages(QtDebugMsg, "fn=").size(), 0);
}

void tst_DisplayPictures::damagedMetafilesStayTransparent_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("truncated wmf") << QStringLiteral("truncated.wmf");
    QTest::newRow("truncated emf") << QStringLiteral("truncated.emf");
    QTest::newRow("garbage wmf") << QStringLiteral("garbage.wmf");
    QTest::newRow("garbage emf") << QStringLiteral("garbage.emf");
    QTest::newRow("over 32 MB") << QStringLiteral("huge.emf");
    QTest::newRow("missing") << QStringLiteral("missing.emf");
}

void tst_DisplayPictures::damagedMetafilesStayTransparent()
{
    QFETCH(QString, name);
    MessageLog log;
    const QImage image = AbstractItem::setupPixmap(name, QSize(30, 30)).toImage();
    // Unlike displayPixmap() with a missing PNG, which is null, a failed metafile still gives a
    // pixmap of the requested size, with nothing drawn on it. That holds for a missing file too.
    QCOMPARE(image.size(), QSize(30, 30));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x)
            QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    }
    QCOMPARE(log.messages(QtDebugMsg, "fn=").size(), 1);
}

QTEST_MAIN(tst_DisplayPictures)
#include "tst_DisplayPictures.moc"
