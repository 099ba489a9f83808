/*
 * Pushes values through the helpers that load screen resources and compares what comes out with
 * what went in. Serialized variants go to ResourceStream, whole or damaged; properties go to
 * DisplayScaling and ShownFontFamily, which treat a value according to its key; tag ids go to
 * TagBindings, which connects a relay's signals to an item's slots. Font maps and status data
 * travel as byte arrays, so those tests encode, transform and decode before they compare. The byte
 * builders set the project's stream version, because writer and reader have to agree on the
 * layout.
 */
#include "DisplayScaling.h"
#include "IndicatorState.h"
#include "ItemSupport.h"
#include "RequirePeer.h"
#include "ResourceStream.h"
#include "ShownFontFamily.h"
#include "StreamVersion.h"
#include "TagBindings.h"
#include "TagObj.h"
#include "TextField.h"

#include <QBrush>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLinearGradient>
#include <QPen>
#include <QPolygonF>
#include <QTransform>
#include <QPalette>
#include <QtTest>

namespace {

// An item of each slot form the bindings know.
class SlotProbe : public QObject
{
    Q_OBJECT

public:
    // Both slots write here, so a test that waits for one of them has to clear the list and
    // disconnect the other first.
    QVariantList received;

public slots:
    // Slots are found by name and signature: binding tagId leads to this one, binding offsetXTagId
    // to the one below.
    void slot_tagValueChanged(const QVariant &value, int type) { received = { value, type }; }
    void slot_offsetXTagValueChanged(const QVariant &value, int type) { received = { value, type }; }
};

// Writes the type id, the null flag and then the value itself, the layout that the reader has to
// walk through.
QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << value;
    return bytes;
}

// A value whose header says `type` followed by raw bytes.
QByteArray crafted(quint32 type, const std::function<void(QDataStream &)> &body)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The header takes five bytes: four for the type id and one for the null flag, here 0 for a
    // value that is not null.
    out << type << qint8(0);
    body(out);
    return bytes;
}

QFont pixels(int size)
{
    QFont font;
    // Setting a pixel size leaves the point size at -1, so a font is sized in one unit or the
    // other.
    font.setPixelSize(size);
    return font;
}

} // namespace

// The records of screen resources: bounded value reading, display scaling
// and the tag bindings of item properties.
class tst_ScreenRecords : public QObject
{
    Q_OBJECT

private slots:
    void valuesReadBack_data();
    void valuesReadBack();
    void damagedValues_data();
    void damagedValues();
    void scaling_data();
    void scaling();
    void fontMapsClampPixelSizes();
    void statusDataFontsScale();
    void missingFamiliesTakeThePanelFamily_data();
    void missingFamiliesTakeThePanelFamily();
    void bindings();
};

void tst_ScreenRecords::valuesReadBack_data()
{
    QTest::addColumn<QVariant>("value");

    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    // The pen nests a brush with gradient stops and adds a dash list, so two counted lists have to
    // be walked inside one value.
    QPen dashed(QBrush(gradient), 2.5);
    dashed.setDashPattern({ 1, 2, 3, 4 });
    QTest::newRow("int") << QVariant(7);
    QTest::newRow("double") << QVariant(2.5);
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("string") << QVariant(QStringLiteral("Pumpe ü"));
    QTest::newRow("null string") << QVariant(QString());
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01", 2));
    QTest::newRow("string list") << QVariant(QStringList{ "1", "22" });
    // Entries of lists and maps are variants with headers of their own, so reading them recurses.
    QTest::newRow("list") << QVariant(QVariantList{ 1, "a", QVariantList{ 2.5 } });
    QTest::newRow("map") << QVariant(QVariantMap{ { "a", 1 }, { "b", QRectF(1, 2, 3, 4) } });
    QTest::newRow("rect") << QVariant(QRect(1, 2, 3, 4));
    QTest::newRow("rectf") << QVariant(QRectF(1.5, 2, 3, 4));
    QTest::newRow("pointf") << QVariant(QPointF(1.5, 2));
    QTest::newRow("size") << QVariant(QSize(3, 4));
    QTest::newRow("linef") << QVariant(QLineF(1, 2, 3, 4));
    QTest::newRow("color") << QVariant(QColor(1, 2, 3, 4));
    QTest::newRow("font") << QVariant(pixels(17));
    QTest::newRow("solid pen") << QVariant(QPen(Qt::red, 3));
    QTest::newRow("dashed gradient pen") << QVariant(dashed);
    QTest::newRow("gradient brush") << QVariant(QBrush(gradient));
    QPalette table;
    table.setColor(QPalette::All, QPalette::Base, Qt::yellow);
    QTest::newRow("palette") << QVariant(table);
    QTest::newRow("transform") << QVariant(QTransform::fromScale(2, 3));
    QTest::newRow("polygon") << QVariant(QPolygon(QVector<QPoint>{ QPoint(1, 2), QPoint(3, 4) }));
    QTest::newRow("polygonf") << QVariant::fromValue(QPolygonF(QVector<QPointF>{ QPointF(1.5, 2), QPointF(3, 4) }));
    QTest::newRow("date time") << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    QTest::newRow("invalid") << QVariant();
}

void tst_ScreenRecords::valuesReadBack()
{
    QFETCH(QVariant, value);
    QByteArray bytes = streamed(value) + streamed(QVariant(42));
    ResourceStream in(bytes);
    QVariant first;
    QVariant second;
    QVERIFY(in.readVariant(&first));
    QCOMPARE(first, value);
    QVERIFY(in.readVariant(&second));   // the walk ended exactly where the value ends
    QCOMPARE(second.toInt(), 42);
    QVERIFY(in.atEnd());
}

void tst_ScreenRecords::damagedValues_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // A count has to be weighed against the bytes left before anything is reserved for it: 2^31 -
    // 1 strings are announced here and a single short one follows.
    QTest::newRow("string list of 2^31 - 1 entries") << crafted(11, [](QDataStream &out) {
        out << quint32(0x7fffffff) << QStringLiteral("x");
    });
    QTest::newRow("list of 2^30 variants") << crafted(9, [](QDataStream &out) { out << quint32(0x40000000); });
    QTest::newRow("polygon of 2^28 points") << crafted(71, [](QDataStream &out) { out << quint32(1 << 28); });
    // The fields ahead of the dash count are well formed, so the reader gets past the nested brush
    // and meets the bad count last: 2^27 dashes of eight bytes would take 1 GiB.
    QTest::newRow("pen with 2^27 dashes") << crafted(77, [](QDataStream &out) {
        out << quint16(1) << true << 1.0 << quint8(1) << QColor(Qt::red) << QTransform() << 4.0
            << quint32(1 << 27);
    });
    QTest::newRow("gradient of 2^26 stops") << crafted(66, [](QDataStream &out) {
        out << quint8(Qt::LinearGradientPattern) << QColor(Qt::red) << 0 << 0 << 0 << 0 << quint32(1 << 26);
    });
    // Each round opens a list whose one entry is the list of the next round: nine bytes a level,
    // 900 in all. Every count looks modest by itself, so the depth needs a limit of its own to
    // keep the recursion from using up the stack.
    QTest::newRow("lists nested too deep") << [] {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (int i = 0; i < 100; ++i)
            out << quint32(9) << qint8(0) << quint32(1);
        return bytes;
    }();
    // A string's length is given in bytes: 400 are announced and two follow.
    QTest::newRow("string past the end") << crafted(10, [](QDataStream &out) { out << quint32(400) << quint16(65); });
    // Three bytes are announced and three are there, so it is the odd length that has to be
    // refused; UTF-16 text takes two bytes a unit.
    QTest::newRow("odd string length") << crafted(10, [](QDataStream &out) { out << quint32(3) << quint8(1) << quint16(2); });
    QTest::newRow("picture") << crafted(65, [](QDataStream &out) { out << qint32(1); });
    // A user type is named in the bytes after the header; the length of 7 includes the closing
    // zero.
    QTest::newRow("unknown user type") << crafted(127, [](QDataStream &out) { out << QByteArray("Secret\0", 7); });
    // A rectangle of doubles needs 32 bytes and gets 16.
    QTest::newRow("cut rectangle") << crafted(20, [](QDataStream &out) { out << 1.0 << 2.0; });
    QTest::newRow("no header") << QByteArray("\x00\x00", 2);
}

void tst_ScreenRecords::damagedValues()
{
    QFETCH(QByteArray, bytes);
    ResourceStream in(bytes);
    QVariant value;
    QVERIFY(!in.readVariant(&value));
    // A refused value leaves the stream where it began, even in the rows whose header was
    // readable.
    QCOMPARE(in.position(), 0);   // nothing read
}

void tst_ScreenRecords::scaling_data()
{
    QTest::addColumn<float>("sx");
    QTest::addColumn<float>("sy");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("scaled");

    // A factor of 1 on one axis switches scaling off on both; applied alone, 1.25 would have
    // turned the width of 101 into 126.
    QTest::newRow("one factor of 1 scales nothing") << 1.25f << 1.0f << "geometry" << QVariant(QRect(10, 10, 101, 51))
                                                    << QVariant(QRect(10, 10, 101, 51));
    // Each number is cut, not rounded: 10 * 1.25 = 12.5 gives 12, 101 * 1.25 = 126.25 gives 126
    // and 51 * 1.2 = 61.2 gives 61.
    QTest::newRow("rect truncates") << 1.25f << 1.2f << "geometry" << QVariant(QRect(10, 10, 101, 51))
                                    << QVariant(QRect(12, 12, 126, 61));
    // The factors are floats, and 1.2f is about 1.2000000477 as a double, which explains the
    // digits after 12 and 60.
    QTest::newRow("rectf") << 1.25f << 1.2f << "rect" << QVariant(QRectF(10, 10, 100, 50))
                           << QVariant(QRectF(12.5, 12.0000004768, 125, 60.0000023842));
    // The key decides: the same point stays as trendId and is scaled as pos in the next row.
    QTest::newRow("trendId points stay") << 1.25f << 1.2f << "trendId" << QVariant(QPoint(10, 10))
                                         << QVariant(QPoint(10, 10));
    QTest::newRow("other points") << 1.25f << 1.2f << "pos" << QVariant(QPoint(10, 10)) << QVariant(QPoint(12, 12));
    // Fonts take the factor 1.25 and round: 10 * 1.25 = 12.5 gives 13, where 1.2 would give 12.
    QTest::newRow("pixel font rounds") << 1.25f << 1.2f << "font" << QVariant(pixels(10)) << QVariant(pixels(13));
    QTest::newRow("texts stay") << 1.25f << 1.2f << "text" << QVariant("10") << QVariant("10");
}

void tst_ScreenRecords::scaling()
{
    QFETCH(float, sx);
    QFETCH(float, sy);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QVariant, scaled);
    const DisplayScaling scaling(true, sx, sy);
    const QVariant result = scaling.scale(key, value);
    if (scaled.type() == QVariant::RectF) {
        const QRectF a = result.toRectF();
        const QRectF b = scaled.toRectF();
        // The x stands for the horizontal factor and the height for the vertical one; the
        // tolerance absorbs float rounding.
        QVERIFY(qAbs(a.x() - b.x()) < 1e-5 && qAbs(a.height() - b.height()) < 1e-5);
    } else if (scaled.type() == QVariant::Font) {
        QCOMPARE(result.value<QFont>().pixelSize(), scaled.value<QFont>().pixelSize());
    } else {
        QCOMPARE(result, scaled);
    }
    // The first argument is the main switch: when it is false, the factors do not matter.
    QVERIFY(!DisplayScaling(false, sx, sy).isActive());
}

void tst_ScreenRecords::fontMapsClampPixelSizes()
{
    QFont points;
    points.setPointSizeF(40);
    const QByteArray fonts =
        ItemSupport::encodeFonts({ { "en_US", pixels(10) }, { "de_DE", pixels(100) }, { "zh_CN", points } });
    // 10 * 0.5 = 5 is raised to the lower limit of 8, while the font sized in points goes from 40
    // to 20 without a limit.
    const QMap<QString, QFont> small = ItemSupport::decodeFonts(DisplayScaling(true, 0.5f, 0.5f).scale("i18nFonts", fonts).toByteArray());
    QCOMPARE(small.value("en_US").pixelSize(), 8);
    QCOMPARE(small.value("zh_CN").pointSizeF(), 20.0);
    // The key matches in any letter case. 100 * 1.25 = 125 is cut to the upper limit of 96; 40
    // points become 50.
    const QMap<QString, QFont> large = ItemSupport::decodeFonts(DisplayScaling(true, 1.25f, 1.2f).scale("I18NFONTS", fonts).toByteArray());
    QCOMPARE(large.value("de_DE").pixelSize(), 96);
    QCOMPARE(large.value("zh_CN").pointSizeF(), 50.0);
}

void tst_ScreenRecords::statusDataFontsScale()
{
    IndicatorState state;
    state.text = QStringLiteral("ON");
    state.textColor = Qt::red;
    state.flashInterval = 300;
    state.textEntryId = 4;
    state.fonts.insert(QStringLiteral("default"), pixels(20));
    state.fonts.insert(QStringLiteral("en_US"), pixels(10));
    const QByteArray bytes = StatusData::write({ state, IndicatorState() });
    QList<IndicatorState> scaled;
    QVERIFY(StatusData::read(DisplayScaling(true, 1.5f, 1.5f).scale("statusData", bytes).toByteArray(), &scaled));
    QCOMPARE(scaled.size(), 2);
    QCOMPARE(scaled.at(0).fonts.value("default").pixelSize(), 30);
    QCOMPARE(scaled.at(0).fonts.value("en_US").pixelSize(), 15);
    IndicatorState unscaled = scaled.at(0);
    // With the first fonts put back into the copy, a difference that sameLook() finds must lie in
    // another field.
    unscaled.fonts = state.fonts;
    QVERIFY(unscaled.sameLook(state));
    // Damaged bytes stay as they are: the item reads what it can of them.
    const QByteArray cut = bytes.left(bytes.size() - 5);
    QCOMPARE(DisplayScaling(true, 1.5f, 1.5f).scale("statusData", cut).toByteArray(), cut);
}

void tst_ScreenRecords::missingFamiliesTakeThePanelFamily_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("kept");
    // Without a family, or with one of a PC's that the panel lacks, the font
    // configuration would substitute a serif.
    QTest::newRow("none named") << QString() << false;
    QTest::newRow("a PC's own") << QStringLiteral("SimSun") << false;
    QTest::newRow("installed") << QStringLiteral("DejaVu Sans Mono") << true;
    // Installed names match in any case, and a kept family stays spelled as the font gave it.
    QTest::newRow("installed, other case") << QStringLiteral("dejavu sans mono") << true;
}

void tst_ScreenRecords::missingFamiliesTakeThePanelFamily()
{
    QFETCH(QString, family);
    QFETCH(bool, kept);
    const QString panelFamily = QStringLiteral("DejaVu Sans");
    const QStringList installed = QFontDatabase().families();
    // The rows count on both families: one is the replacement, the other has to be installed to be
    // kept.
    PANEL_REQUIRE_PEER(installed.contains(panelFamily) && installed.contains(QStringLiteral("DejaVu Sans Mono")),
                       QStringLiteral("DejaVu Sans or DejaVu Sans Mono"),
                       debianPackage(QStringLiteral("fonts-dejavu-core")));
    const ShownFontFamily fonts(panelFamily, installed);
    QFont font(family);
    // Size and weight are set so that the checks below can tell whether replacing the family loses
    // them.
    font.setPixelSize(18);
    font.setBold(true);
    const QFont shown = fonts.shown(font);
    QCOMPARE(shown.family(), kept ? family : panelFamily);
    QCOMPARE(shown.pixelSize(), 18);
    QVERIFY(shown.bold());
    // What is drawn: a button's text in that one family.
    QTextLayout layout(QStringLiteral("Load A"), shown);
    // A layout has glyph runs only for lines it has created, so one line is laid out first.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    // A substituted font would show up as a run of another family. Both names are lowered because
    // the raw font reports the installed spelling, while the shown font may keep the requested
    // one.
    for (const QGlyphRun &run : runs)
        QCOMPARE(run.rawFont().familyName().toLower(), shown.family().toLower());

    // The same in a language map and in a lamp's states; other keys untouched.
    const QByteArray map = ItemSupport::encodeFonts({ { "en_US", font } });
    QCOMPARE(ItemSupport::decodeFonts(fonts.shownValue("i18nFonts", map).toByteArray()).value("en_US").family(),
             shown.family());
    // The bytes are a valid font map, so nothing but the key keeps them from being changed.
    QCOMPARE(fonts.shownValue("picture", map).toByteArray(), map);
    IndicatorState state;
    state.fonts.insert(QStringLiteral("default"), font);
    QList<IndicatorState> states;
    QVERIFY(StatusData::read(fonts.shownValue("statusData", StatusData::write({ state })).toByteArray(), &states));
    QCOMPARE(states.value(0).fonts.value("default").family(), shown.family());
    QCOMPARE(fonts.shownValue("font", QVariant::fromValue(font)).value<QFont>(), shown);
}

void tst_ScreenRecords::bindings()
{
    TagObj relay;
    // The lookup knows only the id 5. It refers to the relay on the stack, which therefore has to
    // outlive its use.
    TagBindings bindings([&relay](int tagId) { return tagId == 5 ? &relay : nullptr; });
    SlotProbe probe;
    TextField caption;

    // The formed slot, and the state of shape items.
    QVERIFY(bindings.bindProperty(&caption, "tagId", 5));
    QVERIFY(bindings.bindState(&caption, 5));
    // disconnect() returns true only if there was such a connection, so this proves what
    // bindState() connected.
    QVERIFY(QObject::disconnect(&relay, SIGNAL(updateState(int)), &caption, SLOT(slot_updateState(int))));
    // The alternative slot takes value and type.
    QVERIFY(bindings.bindProperty(&probe, "tagId", "5"));
    // The signal has three arguments and the slot takes the first two. The value is there right
    // after the emit, so this connection is direct.
    emit relay.update(12, 3, 5);
    QCOMPARE(probe.received, (QVariantList{ 12, 3 }));
    // Offsets arrive queued.
    QVERIFY(bindings.bindProperty(&probe, "offsetXTagId", 5));
    probe.received.clear();
    // This slot is called directly and fills the same list; left connected, it would spoil the
    // check that nothing has arrived yet.
    QObject::disconnect(&relay, SIGNAL(update(QVariant, int, int)), &probe, SLOT(slot_tagValueChanged(QVariant, int)));
    emit relay.update(13, 0, 5);
    QVERIFY(probe.received.isEmpty());
    QTRY_COMPARE(probe.received, (QVariantList{ 13, 0 }));
    // No slot, no relay, no number, -1: nothing.
    QVERIFY(!bindings.bindProperty(&probe, "upTagId", 5));
    QVERIFY(!bindings.bindProperty(&probe, "tagId", 6));
    QVERIFY(!bindings.bindProperty(&probe, "tagId", "five"));
    QVERIFY(!bindings.bindProperty(&probe, "tagId", -1));
    QVERIFY(!bindings.bindState(&probe, 5));   // not a shape item
}

// The Q_OBJECT classes are defined in this source and not in a header, so their moc code has to be
// included after them.
QTEST_MAIN(tst_ScreenRecords)
#include "tst_ScreenRecords.moc"
