/*
 * Checks the way of a lamp state from stored bytes to what the lamp shows. The helpers build
 * states and lay out their bytes by hand for a chosen version, so the reader is tested against
 * bytes that the writer under test did not produce. The selection and flashing cases then load
 * states into a BitIndicator or WordIndicator through setStatusData(), send tag values straight to
 * slot_tagIdChanged() and look at the current state, the colours or the visibility. No link or tag
 * service takes part; the only real waiting is for one tick of the flash timer.
 */
#include "BitIndicator.h"
#include "HMIMetaInfo.h"
#include "ShortVersionInfo.h"
#include "WordIndicator.h"

#include <QDataStream>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QTranslator>
#include <QtTest>

#include <cmath>

namespace {

// The "statusData" bytes as the reader expects them for `version`, laid out
// field by field on a Qt 4.8 stream: the version as a QVariant of a
// quint64, the state count, and per state the texts, the font(s), alignment,
// colours, flash mode and the fields later versions added.
QByteArray fixture(const ShortVersionInfo &version, const QList<IndicatorState> &states)
{
    // The stream version fixes how QFont, QColor and the font map are encoded. Without it the
    // bytes would follow the Qt the test is built with and no longer match the stored layout.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    // Type id (4 bytes), null flag (1) and value (8) make a header of 13 bytes, so the state count
    // starts at offset 13. truncatedDataEndsCleanly() relies on that offset.
    out << quint32(5) << qint8(0) << quint64(version.toULongLong());   // QVariant: ULongLong, not null
    out << qint32(states.size());
    const bool singleFont = !(version > ShortVersionInfo::make(0, 8, 8, 8));
    const bool interval = (version > ShortVersionInfo::make(0, 8, 8, 22) && version < ShortVersionInfo::make(0, 8, 9, 0))
        || version > ShortVersionInfo::make(0, 9, 0, 4);
    const bool entry = !(version < ShortVersionInfo::make(1, 3, 0, 1));
    for (const IndicatorState &s : states) {
        out << s.value << s.maxValue << s.picture << s.text;
        // The one-font layout can carry just the "default" entry; fonts under other keys would be
        // lost in it.
        if (singleFont)
            out << s.fonts.value(QStringLiteral("default"));
        else
            out << s.fonts;
        out << qint16(s.alignment) << s.textColor << s.backgroundColor << qint16(s.flashMode);
        if (interval)
            out << qint32(s.flashInterval);
        if (entry)
            out << qint32(s.textEntryId);
    }
    return bytes;
}

IndicatorState state(const QString &value, const QString &maxValue, const QString &text)
{
    // deriveMatch() has to come after both texts are set, because the match kind and the numeric
    // bounds are worked out from them: "-5" and "12" give InRange with -5 and 12, an empty value
    // gives NeverMatches.
    IndicatorState s;
    s.value = value;
    s.maxValue = maxValue;
    s.text = text;
    s.deriveMatch();
    return s;
}

// Two states using every field.
QList<IndicatorState> sampleStates()
{
    // The flash intervals 250 and 600 and the text entry 7 differ from what the reader fills in
    // for a missing field (1000 and -1), so a field that is skipped by mistake shows up in the
    // comparison.
    IndicatorState off = state(QStringLiteral("0"), QString(), QStringLiteral("Stopped"));
    off.picture = QStringLiteral("off.png");
    QFont font(QStringLiteral("DejaVu Sans"), 14);
    font.setBold(true);
    off.fonts.insert(QStringLiteral("default"), font);
    off.alignment = 9;
    off.textColor = QColor(10, 20, 30);
    off.backgroundColor = QColor(200, 100, 50);
    off.flashMode = 1;
    off.flashInterval = 250;
    off.textEntryId = 7;
    IndicatorState on = state(QStringLiteral("-5"), QStringLiteral("12"), QStringLiteral("Running\nfast"));
    on.fonts.insert(QStringLiteral("default"), QFont(QStringLiteral("DejaVu Serif"), 9));
    on.alignment = 12;
    on.flashMode = 2;
    on.flashInterval = 600;
    return { off, on };
}

bool sameState(const IndicatorState &a, const IndicatorState &b)
{
    // The derived match fields are compared too, so a reader that restores the texts but forgets
    // to derive the range fails here.
    return a.sameLook(b) && a.value == b.value && a.maxValue == b.maxValue && a.matchKind == b.matchKind
        && a.lowValue == b.lowValue && a.highValue == b.highValue;
}

// Translations of the screen texts, as the project's catalogue gives them.
class ScreenTexts : public QTranslator
{
public:
    // Keyed by the source text that the lamps ask for, such as "T_7_Entry".
    QHash<QString, QString> texts;
    // A QTranslator with no file loaded calls itself empty, and installTranslator() returns false
    // for an empty one.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *key, const char *, int) const override
    {
        // An unknown key gives a null string, which Qt takes as "no translation here" and answers
        // with the key itself.
        return qstrcmp(context, "ScreenScene") == 0 ? texts.value(QString::fromUtf8(key)) : QString();
    }
};

} // namespace

// The bit and word lamps: the statusData bytes of every version, state
// selection, picture placement, translation and flashing.
class tst_Indicators : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a _data() method first and then the method of the same name once per row.
    void statusDataVersions_data();
    void statusDataVersions();
    void writtenDataReadsBack();
    void truncatedDataEndsCleanly();
    void colourSpecByte_data();
    void colourSpecByte();
    void bitSelection_data();
    void bitSelection();
    void wordSelection_data();
    void wordSelection();
    void pictureRightOfText();
    void retranslation();
    void flashing();
};

void tst_Indicators::statusDataVersions_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("third");
    QTest::addColumn<int>("build");
    QTest::addColumn<bool>("hasInterval");
    QTest::addColumn<bool>("hasEntry");

    // The rows sit where the layout changes: the last version with one font, one in the gap
    // without an interval, the first with a text entry, and the version whose layout the writer
    // uses.
    QTest::newRow("0.8.8.8: one font") << 0 << 8 << 8 << 8 << false << false;
    QTest::newRow("0.9.0.3: no flash interval") << 0 << 9 << 0 << 3 << false << false;
    QTest::newRow("1.3.0.1: text entry") << 1 << 3 << 0 << 1 << true << true;
    QTest::newRow("1.4.0.76") << 1 << 4 << 0 << 76 << true << true;
}

void tst_Indicators::statusDataVersions()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, third);
    QFETCH(int, build);
    QFETCH(bool, hasInterval);
    QFETCH(bool, hasEntry);

    const QList<IndicatorState> written = sampleStates();
    const QByteArray bytes = fixture(ShortVersionInfo::make(major, minor, third, build), written);
    QList<IndicatorState> read;
    QVERIFY(BitIndicator::readStatusData(bytes, &read));
    QCOMPARE(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i) {
        IndicatorState expected = written.at(i);
        // A field the old layout lacks must come out as the reader's default and not as a shifted
        // read of the next field.
        if (!hasInterval)
            expected.flashInterval = 1000;
        if (!hasEntry)
            expected.textEntryId = -1;
        QVERIFY2(sameState(read.at(i), expected), qPrintable(QString::number(i)));
        // The single font of the old layout is filed under "default" as well, so the rest of the
        // code sees one form.
        QCOMPARE(read.at(i).fonts.keys(), QStringList{ QStringLiteral("default") });
    }
    QCOMPARE(read.at(1).matchKind, int(IndicatorState::InRange));
    QCOMPARE(read.at(1).lowValue, qint64(-5));
    QCOMPARE(read.at(1).highValue, qint64(12));
    // The writer puts the newest layout, byte for byte.
    if (major == 1 && minor == 4)
        QCOMPARE(BitIndicator::writeStatusData(written), bytes);
}

void tst_Indicators::writtenDataReadsBack()
{
    QList<IndicatorState> states = sampleStates();
    // A second key makes the font map longer than one entry, which the fixed samples do not cover.
    states[1].fonts.insert(QStringLiteral("zh_CN"), QFont(QStringLiteral("Droid Sans Fallback"), 11));
    // A state without a value is kept in the data although no tag value can select it.
    states.append(state(QString(), QString(), QStringLiteral("never")));
    QList<IndicatorState> read;
    QVERIFY(BitIndicator::readStatusData(BitIndicator::writeStatusData(states), &read));
    QCOMPARE(read.size(), states.size());
    for (int i = 0; i < read.size(); ++i)
        QVERIFY2(sameState(read.at(i), states.at(i)), qPrintable(QString::number(i)));
    QCOMPARE(read.at(2).matchKind, int(IndicatorState::NeverMatches));

    // A lamp takes the bytes as they are; an empty list shows a default state.
    BitIndicator lamp;
    lamp.setStatusData(BitIndicator::writeStatusData(states));
    QCOMPARE(lamp.states().size(), 3);
    QVERIFY(lamp.hasCustomBackground());
    lamp.setStatusData(BitIndicator::writeStatusData({}));
    QVERIFY(lamp.states().isEmpty());
    QCOMPARE(lamp.currentState().text, IndicatorState().text);
}

void tst_Indicators::truncatedDataEndsCleanly()
{
    const QByteArray bytes = BitIndicator::writeStatusData(sampleStates());
    QList<IndicatorState> read;
    // Each proper prefix, from no bytes to one byte short, must be refused. The same `read` list
    // goes in each time, so the reader has to clear it; otherwise the count would grow past 1.
    for (int length = 0; length < bytes.size(); ++length) {
        QVERIFY2(!BitIndicator::readStatusData(bytes.left(length), &read), qPrintable(QString::number(length)));
        // The second sample state is never complete in a prefix, so at most the first may be
        // there, and then with all its fields.
        QVERIFY(read.size() <= 1);
        if (read.size() == 1)
            QVERIFY(sameState(read.first(), sampleStates().first()));
    }
    // A count the bytes cannot hold is refused before anything is read.
    QByteArray huge = bytes;
    // Replaces the big-endian state count after the 13 header bytes with 2147483647. A reader that
    // reserved room or looped by this number would run out of memory or time.
    huge.replace(13, 4, QByteArray("\x7F\xFF\xFF\xFF", 4));
    QVERIFY(!BitIndicator::readStatusData(huge, &read));
    QVERIFY(read.isEmpty());
    // A lamp given damaged bytes keeps the states read whole.
    BitIndicator lamp;
    // The last field of the last state is the 4-byte text entry. Three bytes less leaves one byte
    // of it, so the second state is dropped and the first stays.
    lamp.setStatusData(bytes.left(bytes.size() - 3));
    QCOMPARE(lamp.states().size(), 1);
}

void tst_Indicators::colourSpecByte_data()
{
    QTest::addColumn<int>("spec");
    QTest::addColumn<bool>("read");
    // The spec is stored as one signed byte. ExtendedRgb is the last value accepted, the one after
    // it is the first refused, and 127 and -1 test the two signs far from the limit.
    QTest::newRow("invalid") << int(QColor::Invalid) << true;
    QTest::newRow("rgb") << int(QColor::Rgb) << true;
    QTest::newRow("hsl") << int(QColor::Hsl) << true;
    QTest::newRow("extended rgb") << int(QColor::ExtendedRgb) << true;
    QTest::newRow("past the last spec") << int(QColor::ExtendedRgb) + 1 << false;
    QTest::newRow("largest") << 127 << false;
    QTest::newRow("negative") << -1 << false;
}

void tst_Indicators::colourSpecByte()
{
    QFETCH(int, spec);
    QFETCH(bool, read);
    // A single state, so that a refusal leaves the list empty.
    QList<IndicatorState> states{ sampleStates().first() };
    states.first().backgroundColor = QColor(0x12, 0x34, 0x56, 0x78);
    QByteArray bytes = BitIndicator::writeStatusData(states);
    QByteArray colour;
    QDataStream out(&colour, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << states.first().backgroundColor;
    // The background is encoded on its own and searched for in the data, which spares the test a
    // fixed offset. Its components are unlike those of the text colour, so the match is the
    // background, and a colour's first byte is its spec.
    const int at = bytes.indexOf(colour);
    QVERIFY(at > 0);
    // Patched in the bytes because a QColor cannot be made with a spec outside its enum.
    bytes[at] = char(qint8(spec));
    QList<IndicatorState> got;
    QCOMPARE(BitIndicator::readStatusData(bytes, &got), read);
    if (read)
        QCOMPARE(int(got.first().backgroundColor.spec()), spec);
    else
        QVERIFY(got.isEmpty());
}

void tst_Indicators::bitSelection_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("0") << false << QVariant(0) << "OFF";
    QTest::newRow("5") << false << QVariant(5) << "ON";
    QTest::newRow("reversed 0") << true << QVariant(0) << "ON";
    QTest::newRow("reversed 1") << true << QVariant(1) << "OFF";
    QTest::newRow("reversed 5") << true << QVariant(5) << "OFF";
    // Text that is no number leaves the lamp at the "ON" it was brought to before.
    QTest::newRow("broken link ignored") << false << QVariant(QStringLiteral("#####")) << "ON";
}

void tst_Indicators::bitSelection()
{
    QFETCH(bool, reverse);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);

    BitIndicator lamp;
    lamp.setOutputReverse(reverse);
    // Starting from "ON" makes each "OFF" row prove a change, and the broken link row prove that
    // nothing changed. With reversed output it takes a 0 to get there.
    lamp.slot_tagIdChanged(reverse ? 0 : 1, 0, 1);   // start from "ON"
    QCOMPARE(lamp.currentState().text, QStringLiteral("ON"));
    lamp.slot_tagIdChanged(value, 0, 1);
    QCOMPARE(lamp.currentState().text, shown);

    // With only state 0, every non-zero value is ignored.
    BitIndicator single;
    single.setStatusData(BitIndicator::writeStatusData({ state(QStringLiteral("0"), QString(), QStringLiteral("zero")) }));
    single.slot_tagIdChanged(7, 0, 1);
    // The index stays at 0 and does not go to 1, which would lie outside the one-state list.
    QCOMPARE(single.currentIndex(), 0);
    QCOMPARE(single.currentState().text, QStringLiteral("zero"));
}

void tst_Indicators::wordSelection_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("shown");

    // 7 lies in both -5..10 and 5..15, and the earlier state wins; 12 lies in the second alone. 99
    // fits no state and falls back to the first one, where a bit lamp would keep its old state.
    QTest::newRow("first of two overlapping ranges") << qint64(7) << "low";
    QTest::newRow("second range only") << qint64(12) << "high";
    QTest::newRow("single value") << qint64(20) << "twenty";
    QTest::newRow("negative range bound") << qint64(-3) << "low";
    QTest::newRow("no match shows state 0") << qint64(99) << "low";
}

void tst_Indicators::wordSelection()
{
    QFETCH(qint64, value);
    QFETCH(QString, shown);

    WordIndicator lamp;
    QCOMPARE(lamp.states().size(), 1);
    lamp.setStatusData(BitIndicator::writeStatusData({ state(QStringLiteral("-5"), QStringLiteral("10"), QStringLiteral("low")),
                                                       state(QStringLiteral("5"), QStringLiteral("15"), QStringLiteral("high")),
                                                       state(QStringLiteral("20"), QString(), QStringLiteral("twenty")) }));
    // Moves the lamp to the third state first; a lamp that ignored the value would otherwise pass
    // the rows that expect "low".
    lamp.slot_tagIdChanged(20, 0, 1);
    lamp.slot_tagIdChanged(value, 0, 1);
    QCOMPARE(lamp.currentState().text, shown);
}

void tst_Indicators::pictureRightOfText()
{
    IndicatorState s = state(QStringLiteral("0"), QString(), QStringLiteral("AB"));
    s.alignment = 9;
    QFont font(QStringLiteral("DejaVu Sans"), 12);
    s.fonts.insert(QStringLiteral("default"), font);
    const QFontMetricsF metrics(font);
    // The text's share of the width is its advance plus one average character as a gap.
    const qreal textWidth = metrics.horizontalAdvance(QStringLiteral("AB")) + metrics.averageCharWidth();
    const QRect picture = BitIndicator::pictureRect(s, QRect(0, 0, 100, 40));
    QCOMPARE(picture.left(), int(std::trunc(textWidth)));
    // Start and width are truncated separately, and QRect::right() is inclusive. With a text width
    // of 30.6 the picture starts at 30, is 69 wide and ends at 98.
    QCOMPARE(picture.right(), picture.left() + int(std::trunc(100 - textWidth)) - 1);
    QCOMPARE(picture.top(), 0);
    QCOMPARE(picture.bottom(), 39);
    QCOMPARE(BitIndicator::textFlagsFor(9), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(BitIndicator::textFlagsFor(40), int(Qt::AlignCenter));
}

void tst_Indicators::retranslation()
{
    ScreenTexts texts;
    // Two forms of key: a state with a text entry asks by the entry's id (T_7_Entry), one without
    // asks by item id and state index (31_status_1). The item id is what data(0) holds.
    texts.texts.insert(QStringLiteral("T_7_Entry"), QStringLiteral("Seven"));
    texts.texts.insert(QStringLiteral("31_status_1"), QStringLiteral("Open"));
    QVERIFY(QCoreApplication::installTranslator(&texts));

    IndicatorState entry = state(QStringLiteral("0"), QString(), QStringLiteral("old"));
    entry.textEntryId = 7;
    IndicatorState own = state(QStringLiteral("1"), QString(), QStringLiteral("old"));
    IndicatorState untranslated = state(QStringLiteral("2"), QString(), QStringLiteral("old"));
    // The catalogue has no entry 8, so this state ends up with an empty text instead of keeping
    // "old".
    untranslated.textEntryId = 8;
    WordIndicator lamp;
    lamp.setData(0, 31);
    lamp.setStatusData(BitIndicator::writeStatusData({ entry, own, untranslated }));
    lamp.retranslate();
    QCOMPARE(lamp.states().at(0).text, QStringLiteral("Seven"));
    QCOMPARE(lamp.states().at(1).text, QStringLiteral("Open"));
    QCOMPARE(lamp.states().at(2).text, QString());
    QCOMPARE(lamp.currentState().text, QStringLiteral("Seven"));   // the current state shown again
    QCoreApplication::removeTranslator(&texts);
}

void tst_Indicators::flashing()
{
    IndicatorState steady = state(QStringLiteral("0"), QString(), QStringLiteral("steady"));
    IndicatorState swap = state(QStringLiteral("1"), QString(), QStringLiteral("swap"));
    swap.flashMode = 1;
    swap.textColor = Qt::red;
    swap.backgroundColor = Qt::blue;
    swap.flashInterval = 100;
    IndicatorState blink = state(QStringLiteral("2"), QString(), QStringLiteral("blink"));
    blink.flashMode = 2;
    QGraphicsScene scene;
    auto *lamp = new WordIndicator;
    // The scene takes ownership of the lamp, so it is not deleted here.
    scene.addItem(lamp);
    lamp->setStatusData(BitIndicator::writeStatusData({ steady, swap, blink }));
    QVERIFY(!lamp->isFlashTimerConnected());

    lamp->slot_tagIdChanged(1, 0, 1);
    QVERIFY(lamp->isFlashTimerConnected());
    QCOMPARE(lamp->pen().color(), QColor(Qt::red));
    // This first swap comes from the real timer, set to 100 ms. No event loop runs after it, so
    // the later steps are made by calling the slot and the timer cannot slip in a tick of its own.
    QTRY_COMPARE_WITH_TIMEOUT(lamp->pen().color(), QColor(Qt::blue), 1000);
    QCOMPARE(lamp->backgroundColor(), QColor(Qt::red));
    lamp->slot_flashTimeout();
    QCOMPARE(lamp->pen().color(), QColor(Qt::red));
    QCOMPARE(lamp->backgroundColor(), QColor(Qt::blue));

    lamp->slot_tagIdChanged(2, 0, 1);
    QVERIFY(lamp->isFlashTimerConnected());
    QVERIFY(lamp->isVisible());
    // Flash mode 2 leaves the colours alone and hides or shows the whole item in turn.
    lamp->slot_flashTimeout();
    QVERIFY(!lamp->isVisible());
    lamp->slot_flashTimeout();
    QVERIFY(lamp->isVisible());
    // Flashing off: a tick changes nothing.
    lamp->setFlashingEnabled(false);
    lamp->slot_flashTimeout();
    QVERIFY(lamp->isVisible());

    lamp->setFlashingEnabled(true);
    // A state without flashing must let go of the timer that the blinking state before it used.
    lamp->slot_tagIdChanged(0, 0, 1);
    QVERIFY(!lamp->isFlashTimerConnected());
}

QTEST_MAIN(tst_Indicators)
#include "tst_Indicators.moc"
