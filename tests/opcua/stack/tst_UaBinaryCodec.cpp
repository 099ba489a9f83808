/*
 * Runs table-driven checks of the OPC UA encoder and decoder without a server or socket. Node ids
 * and the Hello are compared with fixed bytes, so a mistake made alike in encoder and decoder
 * still shows; variants are only encoded and decoded again. Malformed input goes to the decoder
 * alone, which must end in its failed state. Each check builds its own encoder or decoder, so no
 * state passes between rows.
 */
#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"
#include "UaTcpConnection.h"

#include <QtTest>

namespace {

QByteArray bytesOf(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size()));
}

std::vector<uint8_t> vectorOf(const QByteArray &b)
{
    // Each char becomes a uint8_t modulo 256, so a byte 0xff held as -1 in a signed char arrives
    // as 255.
    return std::vector<uint8_t>(b.begin(), b.end());
}

} // namespace

// The binary encoding: node ids as the wire carries them, the transport's
// Hello, variants both ways, and a decoder that refuses what does not fit.
class tst_UaBinaryCodec : public QObject
{
    Q_OBJECT

private slots:
    void nodeIdEncoding_data();
    void nodeIdEncoding();
    void nodeIdText_data();
    void nodeIdText();
    void helloIsExact();
    void variantRoundTrip_data();
    void variantRoundTrip();
    void hostileInputFails_data();
    void hostileInputFails();
};

// The first byte picks the form and the shortest that fits is expected: i=84 takes two bytes,
// ns=2;i=1 takes four. ns=300 exceeds one byte, so that row needs the full numeric form: 2c01 is
// 300 and 70110100 is 70000, both little-endian.
void tst_UaBinaryCodec::nodeIdEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("two bytes") << "i=84" << QByteArray::fromHex("0054");
    QTest::newRow("four bytes") << "ns=2;i=1" << QByteArray::fromHex("01020100");
    QTest::newRow("numeric") << "ns=300;i=70000" << QByteArray::fromHex("022c0170110100");
    QTest::newRow("string") << "ns=2;s=Line1.Speed" << QByteArray::fromHex("0302000b000000") + "Line1.Speed";
    // The first three GUID groups are little-endian on the wire (72962B91 becomes 912b9672); the
    // last eight bytes keep their text order.
    QTest::newRow("guid") << "ns=1;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63"
                          << QByteArray::fromHex("040100912b967275fae64a8d28b404dc7daf63");
    QTest::newRow("opaque") << "ns=3;b=AQID" << QByteArray::fromHex("05030003000000010203");
}

void tst_UaBinaryCodec::nodeIdEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);
    UaNodeId id;
    QVERIFY(UaNodeId::parse(text.toStdString(), id));
    std::vector<uint8_t> out;
    UaBinaryEncoder(out).writeNodeId(id);
    QCOMPARE(bytesOf(out).toHex(), wire.toHex());

    const std::vector<uint8_t> in = vectorOf(wire);
    UaBinaryDecoder d(in);
    const UaNodeId back = d.readNodeId();
    // ok() catches a read past the end, atEnd() one that stops short of it.
    QVERIFY(d.ok() && d.atEnd());
    // Rows must use the spelling toString() gives: no ns= for namespace 0, GUID digits in
    // capitals.
    QCOMPARE(QString::fromStdString(back.toString()), text);
}

void tst_UaBinaryCodec::nodeIdText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("namespace 0") << "i=2259" << true;
    // Only the first semicolon separates; the identifier here is "a;b=c".
    QTest::newRow("text with ;") << "ns=1;s=a;b=c" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no kind") << "ns=1;84" << false;
    QTest::newRow("bad number") << "i=8x4" << false;
    // A namespace index has 16 bits, so 65535 is the largest.
    QTest::newRow("namespace too big") << "ns=65536;i=1" << false;
    QTest::newRow("empty text") << "ns=1;s=" << false;
    QTest::newRow("bad guid") << "g=1234" << false;
    QTest::newRow("bad base64") << "b=***" << false;
    QTest::newRow("namespace uri") << "nsu=urn:x;i=1" << false;
}

void tst_UaBinaryCodec::nodeIdText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    UaNodeId id;
    QCOMPARE(UaNodeId::parse(text.toStdString(), id), valid);
    if (valid)
        QCOMPARE(QString::fromStdString(id.toString()), text);
    else
        QVERIFY(id.isNull());
}

void tst_UaBinaryCodec::helloIsExact()
{
    UaTcpConnection::Limits limits;
    const QByteArray hello = bytesOf(UaTcpConnection::helloMessage(limits, "opc.tcp://127.0.0.1:4840"));
    // Little-endian fields: total size 0x38, version 0, both buffers 65536, largest message
    // 16777216, chunk count 0, URL length 0x18. The size counts everything: 8 header bytes, five
    // 4-byte numbers, the 4-byte length and 24 URL bytes make 56. Changing a default in Limits or
    // the URL changes these bytes.
    const QByteArray expected = QByteArray("HELF") + QByteArray::fromHex("38000000" "00000000" "00000100" "00000100"
                                                                        "00000001" "00000000" "18000000")
                                + "opc.tcp://127.0.0.1:4840";
    QCOMPARE(hello.toHex(), expected.toHex());
}

void tst_UaBinaryCodec::variantRoundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("element");
    for (int type = 1; type <= 11; ++type) {
        QByteArray element(int(UaVariant::fixedSize(UaType(type))), '\0');
        // Each byte differs, so a lost or moved one shows: a four-byte type gets 11 22 33 44.
        for (int i = 0; i < element.size(); ++i)
            element[i] = char(0x11 * (i + 1));
        // 0x11 is no plain Boolean; a codec that turns it into 1 would fail the comparison of raw
        // bytes.
        if (type == 1)
            element[0] = 1;
        QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type))) << type << element;
    }
    // In UTF-8 these five characters take seven bytes, so a length counted in characters would
    // fail.
    QTest::newRow("String") << 12 << QByteArray("Grüße");
}

void tst_UaBinaryCodec::variantRoundTrip()
{
    QFETCH(int, type);
    QFETCH(QByteArray, element);
    const UaType t = UaType(type);
    std::vector<UaVariant> values;
    if (t == UaType::String) {
        values.push_back(UaVariant::text(t, element.toStdString()));
        values.push_back(UaVariant::textArray(t, { element.toStdString(), "", "x" }));
    } else {
        values.push_back(UaVariant::scalar(t, element.constData()));
        // Six elements fill the 2 by 3 matrix exactly; the same bytes also serve as a flat array,
        // so only the dimensions differ.
        QByteArray six = element.repeated(6);
        UaVariant matrix = UaVariant::array(t, six.constData(), 6);
        matrix.setDimensions({ 2, 3 });
        values.push_back(UaVariant::array(t, six.constData(), 6));
        values.push_back(matrix);
    }
    for (const UaVariant &value : values) {
        std::vector<uint8_t> out;
        UaBinaryEncoder(out).writeVariant(value);
        UaBinaryDecoder d(out);
        const UaVariant back = d.readVariant();
        QVERIFY(d.ok() && d.atEnd());
        QCOMPARE(int(back.type()), type);
        QCOMPARE(back.isArray(), value.isArray());
        QCOMPARE(back.dimensions(), value.dimensions());
        QCOMPARE(back.length(), value.length());
        QCOMPARE(back.fixedBytes(), value.fixedBytes());
        QCOMPARE(back.texts(), value.texts());
    }
}

void tst_UaBinaryCodec::hostileInputFails_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("what");
    QTest::newRow("string longer than left") << QByteArray::fromHex("ff000000") + "abc" << "string";
    // 0x86 is the array flag 0x80 plus type 6, Int32. The count claims 2147483647 elements, yet
    // four bytes follow, enough for one.
    QTest::newRow("array count beyond bytes") << QByteArray::fromHex("86ffffff7f01000000") << "variant";
    // Claims 1048576 strings, though the four bytes left hold just one length field.
    QTest::newRow("string array count beyond") << QByteArray::fromHex("8c0000100000000000") << "variant";
    QTest::newRow("unknown type") << QByteArray::fromHex("3f") << "variant";
    // 0x46 sets the dimensions flag 0x40 without the array flag 0x80.
    QTest::newRow("dimensions without array") << QByteArray::fromHex("4601000000") << "variant";
    QTest::newRow("bad node id kind") << QByteArray::fromHex("09") << "nodeid";
    // Mask 03 promises a value and a status; the Int32 variant begun by 06 has no bytes.
    QTest::newRow("data value cut") << QByteArray::fromHex("0306") << "datavalue";
    QByteArray deep;
    for (int i = 0; i < 40; ++i)
        deep += QByteArray::fromHex("18");   // a variant holding a variant ...
    // The innermost variant is a complete Int32, so the input fails for its nesting and not for
    // missing bytes.
    deep += QByteArray::fromHex("0601000000");
    QTest::newRow("variants nested too deep") << deep << "variant";
    QByteArray diagnostics;
    for (int i = 0; i < 40; ++i)
        diagnostics += QByteArray::fromHex("40");   // inner diagnostic info ...
    diagnostics += QByteArray::fromHex("00");
    QTest::newRow("diagnostics nested too deep") << diagnostics << "diagnostic";
    // Null type id, then 01 for a byte string body of 255 bytes, none of which follow.
    QTest::newRow("extension body cut") << QByteArray::fromHex("000001ff000000") << "extension";
}

void tst_UaBinaryCodec::hostileInputFails()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, what);
    const std::vector<uint8_t> in = vectorOf(input);
    UaBinaryDecoder d(in);
    if (what == "string")
        QCOMPARE(d.readString(), std::string());
    else if (what == "variant")
        QVERIFY(d.readVariant().isNull());
    else if (what == "nodeid")
        d.readNodeId();
    else if (what == "datavalue")
        d.readDataValue();
    else if (what == "diagnostic")
        d.skipDiagnosticInfo();
    else
        d.readExtensionObject();
    // Several branches drop the result, so the decoder's state is the check all rows share. A
    // failure must also leave nothing remaining, even where unread bytes were left, as with "abc".
    QVERIFY(!d.ok());
    QCOMPARE(d.remaining(), size_t(0));
}

QTEST_GUILESS_MAIN(tst_UaBinaryCodec)
#include "tst_UaBinaryCodec.moc"
