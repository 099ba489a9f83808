/*
 * Checks the conversions between raw device bytes and tag values: toValue and toRaw with their
 * byte orders, the range checks and text cuts of storedValue, arrays, linear scaling and the
 * offline display text. Most tests are table-driven, with a _data slot giving rows to the slot of
 * the same name. The helpers at the top build the raw bytes in little-endian order whatever the
 * host is, so the expected bytes do not depend on the machine. Data types are plain numbers
 * throughout, and the row names tell which is which.
 */
#include "TagScalingMetaType.h"
#include "TagValueConverter.h"

#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

QByteArray le16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le64(quint64 v)
{
    QByteArray b(8, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// Copies the bit pattern with memcpy, since reading a float through an integer pointer is
// undefined behaviour in C++.
QByteArray floatBytes(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    return le32(bits);
}

QByteArray doubleBytes(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    return le64(bits);
}

// codecForName returns null for an unknown codec, and this would then dereference it;
// gbkCodecExists() is the first test for that reason and gives a clear failure.
QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

} // namespace

class tst_TagValueConverter : public QObject
{
    Q_OBJECT

private slots:
    void gbkCodecExists();
    void toValue_data();
    void toValue();
    void tooFewBytesRefused();
    void toRawRoundTrip_data();
    void toRawRoundTrip();
    void storedValue_data();
    void storedValue();
    void arrays();
    void scaling_data();
    void scaling();
    void bitTypeCast_data();
    void bitTypeCast();
    void wordCount_data();
    void wordCount();
    void displayValue();
};

void tst_TagValueConverter::gbkCodecExists()
{
    QVERIFY(QTextCodec::codecForName("GBK"));
}

// Byte order 0 takes the bytes as little-endian, 1 swaps the two bytes of every 16-bit word first,
// and 2 swaps the words of a 32-bit value.
void tst_TagValueConverter::toValue_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("byteLength");
    QTest::addColumn<int>("byteOrder");
    QTest::addColumn<QVariant>("expected");

    // The same byte 0xFE is read as -2 when signed and as 254 when unsigned.
    QTest::newRow("int8") << QByteArray(1, char(0xFE)) << 1 << 1 << 0 << QVariant(-2);
    QTest::newRow("uint8") << QByteArray(1, char(0xFE)) << 2 << 1 << 0 << QVariant(254);
    QTest::newRow("int16") << le16(0xFFFE) << 3 << 2 << 0 << QVariant(-2);
    QTest::newRow("uint16") << le16(0xFFFE) << 4 << 2 << 0 << QVariant(65534);
    QTest::newRow("uint16 bytes swapped") << QByteArray::fromHex("1234") << 4 << 2 << 1 << QVariant(0x1234);
    QTest::newRow("int32") << le32(0xFFFFFFFF) << 5 << 4 << 0 << QVariant(-1);
    QTest::newRow("uint32") << le32(0xFFFFFFFF) << 6 << 4 << 0 << QVariant(4294967295u);
    // Bytes 78 56 34 12 read as 0x12345678 in little-endian; exchanging the two halves gives
    // 0x56781234.
    QTest::newRow("uint32 words swapped") << QByteArray::fromHex("78563412") << 6 << 4 << 2
                                          << QVariant(0x56781234u);
    // Swapping within each word turns 12 34 56 78 into 34 12 78 56, which reads as 0x56781234 in
    // little-endian.
    QTest::newRow("uint32 bytes swapped") << QByteArray::fromHex("12345678") << 6 << 4 << 1
                                          << QVariant(0x56781234u);
    QTest::newRow("uint32 second form") << le32(7) << 12 << 4 << 0 << QVariant(7u);
    QTest::newRow("float") << floatBytes(1.5f) << 7 << 4 << 0 << QVariant(1.5f);
    QTest::newRow("double") << doubleBytes(-2.25) << 8 << 8 << 0 << QVariant(-2.25);
    // 0x40 sets a bit other than the lowest one, and the result is still 1, not 64.
    QTest::newRow("bit set") << QByteArray(1, char(0x40)) << 9 << 1 << 0 << QVariant(1);
    QTest::newRow("bit clear") << QByteArray(1, 0) << 9 << 1 << 0 << QVariant(0);
    // Two bytes for each Chinese character and one for A make 5; the 3 zero bytes fill the field
    // up to 8 and must not appear in the text.
    QTest::newRow("GBK text") << gbk(QStringLiteral("温度A")) + QByteArray(3, 0) << 10 << 8 << 0
                              << QVariant(QStringLiteral("温度A"));
    // Text is swapped in pairs as well: BADC becomes ABCD.
    QTest::newRow("GBK text bytes swapped") << QByteArray("BADC\0\0", 6) << 10 << 6 << 1
                                            << QVariant(QStringLiteral("ABCD"));
    QTest::newRow("UTF-16 text") << QByteArray("A\0B\0\0\0", 6) << 14 << 6 << 0 << QVariant(QStringLiteral("AB"));
    QTest::newRow("int64") << le64(quint64(-5)) << 15 << 8 << 0 << QVariant(qlonglong(-5));
    // 2^40 does not fit into 32 bits, so a conversion that went through a 32-bit integer would
    // lose it.
    QTest::newRow("uint64") << le64(quint64(1) << 40) << 16 << 8 << 0 << QVariant(qulonglong(1) << 40);
}

void tst_TagValueConverter::toValue()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, dataType);
    QFETCH(int, byteLength);
    QFETCH(int, byteOrder);
    QFETCH(QVariant, expected);

    bool ok = false;
    const QVariant value = TagValueConverter::toValue(raw.constData(), raw.size(), dataType, byteLength, byteOrder, &ok);
    QVERIFY(ok);
    QCOMPARE(value, expected);
    // QVariant comparison converts between number types, so an int 7 would equal an unsigned 7.
    // The type has to be checked on its own.
    QCOMPARE(value.userType(), expected.userType());
}

// Fewer bytes than the length asks for give an invalid value and clear ok; nothing is read past
// the end. 3 bytes are offered for an 8-byte double and for a 12-byte text, and a null pointer
// comes with size 0.
void tst_TagValueConverter::tooFewBytesRefused()
{
    const QByteArray raw(3, 1);
    bool ok = true;
    QVERIFY(!TagValueConverter::toValue(raw.constData(), raw.size(), 8, 8, 0, &ok).isValid());
    QVERIFY(!ok);
    QVERIFY(!TagValueConverter::toValue(raw.constData(), raw.size(), 10, 12, 1, &ok).isValid());
    QVERIFY(!TagValueConverter::toValue(nullptr, 0, 4, 2, 0, &ok).isValid());
}

void tst_TagValueConverter::toRawRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("byteLength");
    QTest::addColumn<int>("byteOrder");
    QTest::addColumn<QByteArray>("raw");

    QTest::newRow("uint16") << QVariant(0x1234) << 4 << 2 << 0 << QByteArray::fromHex("3412");
    QTest::newRow("uint16 bytes swapped") << QVariant(0x1234) << 4 << 2 << 1 << QByteArray::fromHex("1234");
    // In little-endian 0x11223344 is 44 33 22 11; with the words exchanged it is 22 11 44 33.
    QTest::newRow("int32 words swapped") << QVariant(0x11223344) << 5 << 4 << 2 << QByteArray::fromHex("22114433");
    QTest::newRow("double") << QVariant(-2.25) << 8 << 8 << 0 << doubleBytes(-2.25);
    QTest::newRow("text") << QVariant(QStringLiteral("AB")) << 10 << 4 << 0 << QByteArray("AB\0\0", 4);
}

void tst_TagValueConverter::toRawRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(int, dataType);
    QFETCH(int, byteLength);
    QFETCH(int, byteOrder);
    QFETCH(QByteArray, raw);

    // Filled with 0x55 rather than zeros, so the text row shows that toRaw itself writes the zero
    // bytes behind AB.
    QByteArray out(raw.size(), char(0x55));
    QVERIFY(TagValueConverter::toRaw(value, dataType, byteLength, out.data(), out.size(), byteOrder));
    QCOMPARE(out.toHex(), raw.toHex());
    // Compared as text, because the value read back may have another number type than the one
    // written.
    QCOMPARE(TagValueConverter::toValue(out.constData(), out.size(), dataType, byteLength, byteOrder).toString(),
             value.toString());

    // With room for 1 byte toRaw must refuse before it writes anything; a partly written value
    // would show up as a changed 0x55.
    QByteArray untouched(raw.size(), char(0x55));
    QVERIFY(!TagValueConverter::toRaw(value, dataType, byteLength, untouched.data(), 1, byteOrder));
    QCOMPARE(untouched, QByteArray(raw.size(), char(0x55)));
}

void tst_TagValueConverter::storedValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("byteLength");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");

    // The fraction is dropped before the range is checked: 127.9 becomes 127 and fits, while 128
    // is refused. In the same way -128.7 becomes -128.
    QTest::newRow("int8 127.9 truncates") << QVariant(127.9) << 1 << 1 << true << QVariant(127);
    QTest::newRow("int8 128 refused") << QVariant(128) << 1 << 1 << false << QVariant();
    QTest::newRow("int8 -128.7 truncates") << QVariant(-128.7) << 1 << 1 << true << QVariant(-128);
    QTest::newRow("uint8 text number") << QVariant(QStringLiteral("200")) << 2 << 1 << true << QVariant(200);
    QTest::newRow("uint16 not a number") << QVariant(QStringLiteral("abc")) << 4 << 2 << false << QVariant();
    // 32-bit integers are stored as qlonglong, which holds both the signed minimum and the
    // unsigned maximum 4294967295.
    QTest::newRow("int32 as 64-bit") << QVariant(-2147483648.0) << 5 << 4 << true << QVariant(qlonglong(-2147483648LL));
    QTest::newRow("uint32 -1 refused") << QVariant(-1) << 6 << 4 << false << QVariant();
    QTest::newRow("uint32 max") << QVariant(4294967295.0) << 6 << 4 << true << QVariant(qlonglong(4294967295LL));
    QTest::newRow("uint32 second form 2^32 refused") << QVariant(4294967296.0) << 12 << 4 << false << QVariant();
    QTest::newRow("float") << QVariant(1.25) << 7 << 4 << true << QVariant(1.25f);
    QTest::newRow("bit 2 refused") << QVariant(2) << 9 << 1 << false << QVariant();
    QTest::newRow("bit true") << QVariant(true) << 9 << 1 << true << QVariant(1);
    // The limit for this type lies far inside the 64-bit range: -154325790816159 is taken,
    // 154325790816160 is refused.
    QTest::newRow("int64 bound") << QVariant(qlonglong(-154325790816159LL)) << 15 << 8 << true
                                 << QVariant(qlonglong(-154325790816159LL));
    QTest::newRow("int64 past bound") << QVariant(qlonglong(154325790816160LL)) << 15 << 8 << false << QVariant();
    QTest::newRow("uint64 negative") << QVariant(-1) << 16 << 8 << false << QVariant();
    // One byte of the length stays free, so a field of 10 bytes holds 9 characters.
    QTest::newRow("text of 10 cut to 9") << QVariant(QStringLiteral("ABCDEFGHIJKL")) << 10 << 10 << true
                                         << QVariant(QStringLiteral("ABCDEFGHI"));
    QTest::newRow("text that fits") << QVariant(QStringLiteral("ABC")) << 10 << 10 << true
                                    << QVariant(QStringLiteral("ABC"));
    // 5 of the 6 bytes can be used. AB and the first Chinese character take 4, the next one would
    // end at 6, so it is dropped whole instead of leaving half a character.
    QTest::newRow("GBK cut keeps whole characters") << QVariant(QStringLiteral("AB温度")) << 10 << 6 << true
                                                    << QVariant(QStringLiteral("AB温"));
    QTest::newRow("GBK cut before a two-byte character") << QVariant(QStringLiteral("A温")) << 10 << 3 << true
                                                         << QVariant(QStringLiteral("A"));
    // 8 bytes are 4 UTF-16 units, and one of them stays free, which leaves 3 characters.
    QTest::newRow("UTF-16 text cut") << QVariant(QStringLiteral("ABCD")) << 14 << 8 << true
                                     << QVariant(QStringLiteral("ABC"));
    // Of 3 units 2 can be used. A takes one and the emoji needs two, so a plain cut would leave a
    // lone surrogate.
    QTest::newRow("UTF-16 surrogate pair kept whole") << QVariant(QStringLiteral("A\U0001F600")) << 14 << 6 << true
                                                      << QVariant(QStringLiteral("A"));
    QTest::newRow("other types as given") << QVariant(QStringLiteral("x")) << 11 << 8 << true
                                          << QVariant(QStringLiteral("x"));
}

void tst_TagValueConverter::storedValue()
{
    QFETCH(QVariant, value);
    QFETCH(int, dataType);
    QFETCH(int, byteLength);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);

    // Starts as the opposite of the expected result, so a call that does not set ok fails the
    // test.
    bool ok = !accepted;
    const QVariant result = TagValueConverter::storedValue(value, dataType, byteLength, &ok);
    // A refused value leaves the stored column unused, so the test stops there.
    QCOMPARE(ok, accepted);
    if (!accepted)
        return;
    QCOMPARE(result, stored);
    QCOMPARE(result.userType(), stored.userType());
    if (dataType == 10)
        QVERIFY(gbk(result.toString()).size() <= byteLength - 1);
}

void tst_TagValueConverter::arrays()
{
    // The byte length passed to toArray covers the whole array: 6 bytes for 3 elements make 2
    // bytes each.
    const QByteArray words = le16(1) + le16(0xFFFF) + le16(3);
    QCOMPARE(TagValueConverter::toArray(words.constData(), words.size(), 3, 6, 3),
             QVariantList() << 1 << -1 << 3);
    // The element past the bytes at hand has no value.
    QCOMPARE(TagValueConverter::toArray(words.constData(), 4, 4, 6, 3), QVariantList() << 1 << 65535 << QVariant());
    const QByteArray texts("AB\0\0CD\0\0", 8);
    // 8 bytes over 2 elements give fields of 4 bytes, and each text ends at its own zero bytes.
    QCOMPARE(TagValueConverter::toArray(texts.constData(), texts.size(), 10, 8, 2),
             QVariantList() << QStringLiteral("AB") << QStringLiteral("CD"));
    const QByteArray dwords = le32(10) + le32(20);
    QCOMPARE(TagValueConverter::toArray(dwords.constData(), dwords.size(), 12, 8, 2), QVariantList() << 10u << 20u);
}

void tst_TagValueConverter::scaling_data()
{
    QTest::addColumn<TagScaling>("scaling");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<double>("engineering");
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("readBack");

    // The members are rawHigh, rawLow, engHigh and engLow. Raw 0 to 100 stands for 0 to 10, so a
    // written value is multiplied by 10 and a read one by 0.1.
    const TagScaling tenth{ 100, 0, 10, 0 };
    // Read back, 125 x 0.1 = 12.5 is rounded to 13, because the data type is an integer.
    QTest::newRow("12.5 -> 125") << tenth << 4 << 12.5 << 125.0 << 13.0;
    QTest::newRow("12.54 -> 125") << tenth << 4 << 12.54 << 125.0 << 13.0;
    QTest::newRow("negative rounds away from zero") << tenth << 3 << -12.5 << -125.0 << -13.0;
    QTest::newRow("float keeps the fraction") << tenth << 7 << 12.5 << 125.0 << 12.5;
    // 12.5 x 100 / 1000 = 1.25 is written as 1, which reads back as 1 x 10 = 10.
    QTest::newRow("engHigh 1000") << TagScaling{ 100, 0, 1000, 0 } << 4 << 12.5 << 1.0 << 10.0;
    // Factor 2.5: the write rounds 7.5 / 2.5 = 3, the read takes the integer
    // part of 3 x 2.5 = 7.5, so 8 written reads back as 7.
    QTest::newRow("factor 2.5 reads the integer part") << TagScaling{ 100, 0, 250, 0 } << 3 << 8.0 << 3.0 << 7.0;
    QTest::newRow("factor 2.5 negative") << TagScaling{ 100, 0, 250, 0 } << 3 << -8.0 << -3.0 << -7.0;
    // 0 lies 50 above engLow in a span of 150, one third of the way. One third of the raw span
    // 3600 is 1200, plus rawLow 400 gives 1600.
    QTest::newRow("offsets") << TagScaling{ 4000, 400, 100, -50 } << 4 << 0.0 << 1600.0 << 0.0;
}

void tst_TagValueConverter::scaling()
{
    QFETCH(TagScaling, scaling);
    QFETCH(int, dataType);
    QFETCH(double, engineering);
    QFETCH(double, raw);
    QFETCH(double, readBack);

    QVERIFY(scaling.isUsable());
    QCOMPARE(scaling.toRaw(engineering, dataType), raw);
    // The write-back check below leaves out rows with a finer raw scale: 125 reads as 13, and
    // writing 13 would give 130. With factor 2.5 it holds, as 7 / 2.5 = 2.8 rounds to 3 again.
    QCOMPARE(scaling.toEngineering(raw, dataType), readBack);
    // Where the raw scale is the coarser one, a read value written back
    // gives the same raw value.
    if (qAbs(scaling.rawHigh - scaling.rawLow) <= qAbs(scaling.engHigh - scaling.engLow))
        QCOMPARE(scaling.toRaw(readBack, dataType), raw);
}

// The cast keeps the low bits of the type's width and reads them with its sign: 0x1FF becomes 0xFF
// in 8 bits, which is -1, and 0x18000 becomes 0x8000 in 16 bits, which is -32768.
void tst_TagValueConverter::bitTypeCast_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<qlonglong>("in");
    QTest::addColumn<qlonglong>("out");
    QTest::newRow("int8") << 1 << qlonglong(0x1FF) << qlonglong(-1);
    QTest::newRow("int16") << 3 << qlonglong(0x18000) << qlonglong(-32768);
    QTest::newRow("int32") << 5 << qlonglong(0x80000000LL) << qlonglong(-2147483648LL);
    QTest::newRow("uint32") << 6 << qlonglong(-1) << qlonglong(4294967295LL);
    QTest::newRow("uint32 second form") << 12 << qlonglong(0x100000001LL) << qlonglong(1);
    QTest::newRow("int64 unchanged") << 15 << qlonglong(-7) << qlonglong(-7);
}

void tst_TagValueConverter::bitTypeCast()
{
    QFETCH(int, dataType);
    QFETCH(qlonglong, in);
    QFETCH(qlonglong, out);
    QCOMPARE(TagValueConverter::bitTypeCast(dataType, in), out);
}

// Half of the length rounded up, but at least one word: 7 bytes need 4 words, and length 0 still
// gives 1.
void tst_TagValueConverter::wordCount_data()
{
    QTest::addColumn<int>("byteLength");
    QTest::addColumn<int>("words");
    QTest::newRow("one byte") << 1 << 1;
    QTest::newRow("two bytes") << 2 << 1;
    QTest::newRow("odd text") << 7 << 4;
    QTest::newRow("none") << 0 << 1;
}

void tst_TagValueConverter::wordCount()
{
    QFETCH(int, byteLength);
    QFETCH(int, words);
    QCOMPARE(TagValueConverter::wordCount(byteLength), words);
}

void tst_TagValueConverter::displayValue()
{
    const QVariant v(5);
    QCOMPARE(TagValueConverter::displayValue(v, true, true), v);
    QCOMPARE(TagValueConverter::displayValue(v, false, false), v);
    // Of the combinations tried, only false followed by true replaces the value with the offline
    // text.
    QCOMPARE(TagValueConverter::displayValue(v, false, true), QVariant(QStringLiteral("#####")));
    QVERIFY(TagValueConverter::isOfflineText(QVariant(QStringLiteral("#####"))));
    QVERIFY(!TagValueConverter::isOfflineText(QVariant(5)));
    // A span of zero on either side makes a scaling unusable, since converting one way would
    // divide by zero: first the raw limits are equal, then the engineering ones.
    QVERIFY(!TagScaling({ 5, 5, 1, 0 }).isUsable());
    QVERIFY(!TagScaling({ 5, 0, 1, 1 }).isUsable());
}

QTEST_GUILESS_MAIN(tst_TagValueConverter)
#include "tst_TagValueConverter.moc"
