/*
 * Checks the conversion between QVariant values and raw PLC bytes in both directions, and the text
 * conversion of PLCStringConverter. A type number picks the layout, and numbers lie low byte
 * first. toRawDataWithCheck must refuse a value or buffer that does not fit and leave the buffer
 * untouched, while toRawDataNoCheck cuts the value to size. Data rows feed the round trip and the
 * refusals; text, dates and short or null input have tests of their own.
 */
#include "PLCDataConverter.h"
#include "PLCStringConverter.h"

#include <QtTest>

class tst_PLCDataConverter : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refused_data();
    void refused();
    void noCheckTruncates();
    void shortRawIsRefused();
    void dateTime();
    void byteTextIsCutAtWholeCharacters();
    void byteTextWithTerminator();
    void wideTextKeepsSurrogatePairsWhole();
};

void tst_PLCDataConverter::roundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("byteLength");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QVariant>("back");

    QTest::newRow("int8") << 1 << 1 << QVariant(-5) << QByteArray::fromHex("FB") << QVariant(-5);
    QTest::newRow("uint8") << 2 << 1 << QVariant(200) << QByteArray::fromHex("C8") << QVariant(200);
    // -2 is 0xFFFE in 16 bits, so the low byte FE comes first.
    QTest::newRow("int16") << 3 << 2 << QVariant(-2) << QByteArray::fromHex("FEFF") << QVariant(-2);
    QTest::newRow("uint16") << 4 << 2 << QVariant(0xABCD) << QByteArray::fromHex("CDAB") << QVariant(0xABCD);
    QTest::newRow("int32") << 5 << 4 << QVariant(-123456) << QByteArray::fromHex("C01DFEFF") << QVariant(-123456);
    QTest::newRow("uint32 max") << 6 << 4 << QVariant(qlonglong(4294967295LL)) << QByteArray::fromHex("FFFFFFFF")
                                << QVariant(uint(4294967295u));
    QTest::newRow("float") << 7 << 4 << QVariant(1.5f) << QByteArray::fromHex("0000C03F") << QVariant(1.5f);
    QTest::newRow("double") << 8 << 8 << QVariant(2.5) << QByteArray::fromHex("0000000000000440") << QVariant(2.5);
    QTest::newRow("bit") << 9 << 1 << QVariant(1) << QByteArray::fromHex("01") << QVariant(1);
    QTest::newRow("uint32 kind 12") << 12 << 4 << QVariant(7) << QByteArray::fromHex("07000000") << QVariant(7u);
    QTest::newRow("int64") << 15 << 8 << QVariant(qlonglong(-154325790816159LL))
                           << QByteArray::fromHex("61080F3AA473FFFF") << QVariant(qlonglong(-154325790816159LL));
    QTest::newRow("uint64") << 16 << 8 << QVariant(qlonglong(154325790816159LL))
                            << QByteArray::fromHex("9FF7F0C55B8C0000") << QVariant(qulonglong(154325790816159ULL));
    // Blanks around the digits are allowed: 513 is 0x0201, stored as 01 02.
    QTest::newRow("text of a number") << 4 << 2 << QVariant(QStringLiteral(" 513 ")) << QByteArray::fromHex("0102")
                                      << QVariant(513);
    // Cut towards zero: -7 is 0xFFF9, while rounding would give -8.
    QTest::newRow("fraction truncated") << 3 << 2 << QVariant(-7.9) << QByteArray::fromHex("F9FF") << QVariant(-7);
    QTest::newRow("byte text padded") << 10 << 4 << QVariant(QStringLiteral("AB")) << QByteArray::fromHex("41420000")
                                      << QVariant(QStringLiteral("AB"));
    // The length counts bytes, not characters: two units of 2 bytes use 4, and the last 2 are
    // filled with zero.
    QTest::newRow("wide text") << 14 << 6 << QVariant(QStringLiteral("A\u00e9")) << QByteArray::fromHex("4100E9000000")
                               << QVariant(QStringLiteral("A\u00e9"));
    // For numbers the type sets the size, so 2 bytes are written although 8 are offered; the
    // filler check in roundTrip proves it.
    QTest::newRow("numbers use their element size") << 4 << 8 << QVariant(1) << QByteArray::fromHex("0100")
                                                    << QVariant(1);
}

void tst_PLCDataConverter::roundTrip()
{
    QFETCH(int, type);
    QFETCH(int, byteLength);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, raw);
    QFETCH(QVariant, back);

    // Filled with 0x5A rather than 0, so that zero padding written too far would show.
    QByteArray out(16, char(0x5A));
    QVERIFY(PLCDataConverter::toRawDataWithCheck(value, type, byteLength, out.data(), out.size()));
    QCOMPARE(out.left(raw.size()).toHex(), raw.toHex());
    QCOMPARE(out.mid(raw.size()), QByteArray(16 - raw.size(), char(0x5A))); // nothing written behind

    bool ok = false;
    const QVariant v = PLCDataConverter::toVariant(raw.constData(), type, byteLength < raw.size() ? raw.size() : byteLength, &ok);
    QVERIFY(ok);
    QCOMPARE(v, back);
}

void tst_PLCDataConverter::refused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("byteLength");
    // This is the size the converter is told. The real buffer in refused has 8 bytes, so a write
    // beyond a smaller outSize shows up in the comparison.
    QTest::addColumn<int>("outSize");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("int8 128") << 1 << 1 << 8 << QVariant(128);
    QTest::newRow("uint8 -1") << 2 << 1 << 8 << QVariant(-1);
    QTest::newRow("uint16 65536") << 4 << 2 << 8 << QVariant(65536);
    // One more than the largest signed 32-bit value, hence passed as a 64-bit number.
    QTest::newRow("int32 too big") << 5 << 4 << 8 << QVariant(qlonglong(2147483648LL));
    QTest::newRow("uint32 -1") << 6 << 4 << 8 << QVariant(-1);
    QTest::newRow("bit 2") << 9 << 1 << 8 << QVariant(2);
    // Text must be a number to its end; the leading 12 is not taken.
    QTest::newRow("not a number") << 3 << 2 << 8 << QVariant(QStringLiteral("12abc"));
    QTest::newRow("float from text") << 7 << 4 << 8 << QVariant(QStringLiteral("x"));
    QTest::newRow("buffer too small") << 5 << 4 << 2 << QVariant(1);
    // The declared length of 8 decides, not the two characters, as a text field is padded to its
    // full length.
    QTest::newRow("text longer than buffer") << 10 << 8 << 4 << QVariant(QStringLiteral("ab"));
    QTest::newRow("unknown type") << 17 << 4 << 8 << QVariant(1);
    QTest::newRow("negative type") << -1 << 4 << 8 << QVariant(1);
}

void tst_PLCDataConverter::refused()
{
    QFETCH(int, type);
    QFETCH(int, byteLength);
    QFETCH(int, outSize);
    QFETCH(QVariant, value);

    QByteArray out(8, char(0x5A));
    QVERIFY(!PLCDataConverter::toRawDataWithCheck(value, type, byteLength, out.data(), outSize));
    QCOMPARE(out, QByteArray(8, char(0x5A)));
}

void tst_PLCDataConverter::noCheckTruncates()
{
    char out[2] = { 0, 0 };
    // The low 16 bits stay: 0x12345 becomes 0x2345, stored as 45 23. The checked variant refuses
    // such a value, as the row "uint16 65536" shows.
    QVERIFY(PLCDataConverter::toRawDataNoCheck(QVariant(0x12345), 4, 2, out));
    QCOMPARE(QByteArray(out, 2).toHex(), QByteArray("4523"));
    QVERIFY(PLCDataConverter::toRawDataNoCheck(QVariant(), 0, 0, nullptr)); // type 0: no bytes
}

void tst_PLCDataConverter::shortRawIsRefused()
{
    const char raw[2] = { 1, 2 };
    // Starts as true so that the test sees the converter clear it; type 5 needs 4 bytes and gets
    // 2.
    bool ok = true;
    QVERIFY(!PLCDataConverter::toVariant(raw, 5, 2, &ok).isValid());
    QVERIFY(!ok);
    ok = true;
    PLCDataConverter::toVariant(nullptr, 3, 2, &ok);
    QVERIFY(!ok);
}

void tst_PLCDataConverter::dateTime()
{
    // The 123 milliseconds would be lost if the 8 bytes held whole seconds only.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123LL);
    char raw[8];
    QVERIFY(PLCDataConverter::toRawDataWithCheck(when, 11, 8, raw, 8));
    bool ok = false;
    QCOMPARE(PLCDataConverter::toVariant(raw, 11, 8, &ok).toDateTime(), when);
    QVERIFY(ok);
}

void tst_PLCDataConverter::byteTextIsCutAtWholeCharacters()
{
    // GBK: one byte per ASCII character, two per Chinese character
    const QString text = QStringLiteral("a\u4e2d");
    QCOMPARE(PLCStringConverter::fromString(text, 3).toHex(), QByteArray("61d6d0"));
    // There is room for "a" and half of the next character: the half is left out and its place
    // filled with zero.
    QCOMPARE(PLCStringConverter::fromString(text, 2).toHex(), QByteArray("6100"));
    QCOMPARE(PLCStringConverter::toString("a\xd6\xd0", 3), text);
}

void tst_PLCDataConverter::byteTextWithTerminator()
{
    // A length of -1 takes the size from the text and adds the terminator: 3 + 1 = 4 bytes.
    const QByteArray bytes = PLCStringConverter::fromString(QStringLiteral("abc"), -1);
    QCOMPARE(bytes, QByteArray("abc", 4));
    QCOMPARE(PLCStringConverter::toString("ab\0cd", 5), QStringLiteral("ab"));
    QCOMPARE(PLCStringConverter::toString("abcd", 2), QStringLiteral("ab")); // no terminator: stops at the length
}

void tst_PLCDataConverter::wideTextKeepsSurrogatePairsWhole()
{
    const QString text = QStringLiteral("A") + QString::fromUcs4(U"\U0001F600");
    // room for 2 units: "A" and half of the pair -> the half is dropped
    QCOMPARE(PLCStringConverter::fromWString(text, 4).toHex(), QByteArray("41000000"));
    // One unit for "A", two for the pair and one terminator: 4 units of 2 bytes.
    QCOMPARE(PLCStringConverter::fromWString(text, -1).size(), 8);
    // 6 bytes hold the three units exactly, with no terminator, so reading must stop at the
    // length.
    QCOMPARE(PLCStringConverter::toWString(PLCStringConverter::fromWString(text, 6).constData(), 6), text);
}

QTEST_APPLESS_MAIN(tst_PLCDataConverter)
#include "tst_PLCDataConverter.moc"
