// Tag variables and their requests and replies, apart from any controller: names and
// paths, types and sizes, strings between the panel's GBK and the controller's UTF-8,
// the checks of read replies, and the monitor-id bodies and their sizes.
#include "CVariable.h"
#include "EipProtocolHelper.h"

#include <QTextCodec>
#include <QtTest>


namespace {

// codecForName returns a null pointer when Qt has no such codec, so these tests need a Qt with GBK
// support.
QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// The same text serves as name and path, and the result of setTagName is dropped, so a name that
// fails to parse shows up later in the test and not here.
CVariable variable(const QString &path, const QString &type, int count, bool read = true)
{
    CVariable var(read);
    var.setTagName(path);
    var.setTagPath(path);
    var.setDataType(type);
    var.setElementNum(count);
    return var;
}

// Fills the reply structure directly, so the parser is tested from the decoded status and value
// onwards, without a packet around them.
EtIPDataTableResponse readReply(const QByteArray &value, quint8 status = 0)
{
    EtIPDataTableResponse r;
    r.generalStatus = status;
    r.value = value;
    return r;
}

} // namespace

// Qt Test fills the table of an X_data slot before it runs X, then calls X once for each row. The
// class has no fields, so every row builds its own variables and none depends on an earlier one.
class tst_CVariable : public QObject
{
    Q_OBJECT

private slots:
    void namesAndPaths_data();
    void namesAndPaths();
    void typesAndSizes_data();
    void typesAndSizes();
    void stringReplies_data();
    void stringReplies();
    void stringWrite();
    void writeLengths_data();
    void writeLengths();
    void readReplyChecks_data();
    void readReplyChecks();
    void privateLengths_data();
    void privateLengths();
    void monitorBodies();
    void memoryReadReplies_data();
    void memoryReadReplies();
};

// A segment without indices still ends in its colon, so "Motor:" means a name with indexCount 0.
void tst_CVariable::namesAndPaths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QStringList>("segments");   // name:index,index
    QTest::newRow("global prefix") << "GVL.Motor.Speed" << QByteArray("Motor.Speed") << QStringList{"Motor:", "Speed:"};
    QTest::newRow("two indices") << "Arr[2,3]" << QByteArray("Arr[2,3]") << QStringList{"Arr:2,3"};
    QTest::newRow("member of an element") << "Recipe[2].Val" << QByteArray("Recipe[2].Val")
                                          << QStringList{"Recipe:2", "Val:"};
    // Path and name treat an inner prefix differently: the path keeps just what follows "GVL.",
    // while the name keeps all three segments. A leading prefix, as in the first row, is gone from
    // both.
    QTest::newRow("prefix inside") << "X.GVL.Y" << QByteArray("Y") << QStringList{"X:", "GVL:", "Y:"};
    // The fourth index is dropped from the segment without an error, while the path text keeps all
    // four.
    QTest::newRow("at most three indices") << "A[1,2,3,4]" << QByteArray("A[1,2,3,4]") << QStringList{"A:1,2,3"};
    QTest::newRow("UTF-8") << QStringLiteral("温度") << QStringLiteral("温度").toUtf8()
                           << QStringList{QStringLiteral("温度:")};
}

void tst_CVariable::namesAndPaths()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, path);
    QFETCH(QStringList, segments);
    CVariable var;
    QCOMPARE(var.setTagName(text), 0);
    var.setTagPath(text);
    QCOMPARE(var.getTagPath(), path);
    QStringList got;
    for (const NameSegment &s : var.getTagName()) {
        QStringList indices;
        for (int i = 0; i < s.indexCount; ++i)
            indices << QString::number(s.indices[size_t(i)]);
        got << QString::fromUtf8(s.name) + QLatin1Char(':') + indices.join(QLatin1Char(','));
    }
    QCOMPARE(got, segments);
    // A null name is the failing case; the rows above all return 0.
    QCOMPARE(CVariable().setTagName(QString()), -1);
}

// The size is the element size times the count, with two special cases: a single BOOL takes 2
// bytes where BOOL[8] takes one byte per element, and a STRING that is read counts characters, so
// 20 gives 20.
void tst_CVariable::typesAndSizes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("size");
    QTest::newRow("DINT[10]") << "DINT" << 10 << true << 0xC4 << 40;
    QTest::newRow("single BOOL") << "BOOL" << 1 << true << 0xC1 << 2;
    QTest::newRow("BOOL[8]") << "BOOL" << 8 << true << 0xC1 << 8;
    QTest::newRow("LREAL") << "LREAL" << 1 << true << 0xCB << 8;
    QTest::newRow("STRING read: its characters") << "STRING" << 20 << true << 0xD0 << 20;
    // Type names are matched with their case; an unknown one leaves a new variable at code 0 and
    // therefore at size 0.
    QTest::newRow("lower case is no name") << "dint" << 1 << true << 0 << 0;
}

void tst_CVariable::typesAndSizes()
{
    QFETCH(QString, type);
    QFETCH(int, count);
    QFETCH(bool, read);
    QFETCH(int, code);
    QFETCH(int, size);
    const CVariable var = variable(QStringLiteral("X"), type, count, read);
    QCOMPARE(var.getDataType(), code);
    QCOMPARE(var.getDataSize(), size);
    CVariable typed;
    typed.setDataType(0xC4);
    QCOMPARE(typed.getDataType(), 0xC4);   // the argument, whatever it is
    // An empty type name does not clear a code set earlier.
    typed.setDataType(QString());
    QCOMPARE(typed.getDataType(), 0xC4);
}

// A string value is a little-endian length word followed by UTF-8 text. What gets stored is the
// text in GBK plus a closing NUL, so "0500" and "Pump2" become 6 bytes.
void tst_CVariable::stringReplies_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("word 5, 5 bytes") << QByteArray::fromHex("0500") + "Pump2" << true << QByteArray("Pump2\0", 6);
    // The word promises 5 bytes and 4 follow, so the reply is refused and the former data stays.
    QTest::newRow("word 5, 4 bytes") << QByteArray::fromHex("0500") + "Pump" << false << QByteArray("old");
    // Two characters take 6 bytes in UTF-8 but 4 in GBK, which makes 5 stored bytes with the NUL.
    QTest::newRow("UTF-8 to GBK") << QByteArray::fromHex("0600") + QStringLiteral("温度").toUtf8() << true
                                  << gbk(QStringLiteral("温度")) + QByteArray(1, '\0');
    // Empty text is a valid value: it replaces the old data with a lone NUL, unlike a refused
    // reply.
    QTest::newRow("empty text") << QByteArray::fromHex("0000") << true << QByteArray(1, '\0');
    QTest::newRow("no length word") << QByteArray("P") << false << QByteArray("old");
}

void tst_CVariable::stringReplies()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, stored);
    QFETCH(QByteArray, data);
    CVariable var = variable(QStringLiteral("Name"), QStringLiteral("STRING"), 20);
    // Type 0 is in force while the marker is stored, so that it goes in as the three plain bytes
    // the refused rows expect back, with no string handling.
    var.setDataType(0);
    var.setData("old", 3, false);
    var.setDataType(QStringLiteral("STRING"));
    QCOMPARE(EipProtocolHelper::parseOneReadResponse(readReply(value), var), stored);
    QCOMPARE(var.getData(), data);
    // Holds for refused replies too: refreshed means that a reply was handled, not that new data
    // was stored.
    QVERIFY(var.isRefreshed());
}

void tst_CVariable::stringWrite()
{
    CVariable var = variable(QStringLiteral("Name"), QStringLiteral("STRING"), 20, false);
    // The explicit length keeps the bytes behind the NUL in the buffer; they must not reach the
    // controller, since the text ends at the NUL.
    const QByteArray panel = gbk(QStringLiteral("温度")) + QByteArray("\0junk", 5);
    QCOMPARE(var.setData(panel.constData(), panel.size(), true), 0);
    QCOMPARE(var.getData(), QStringLiteral("温度").toUtf8());
    // A written string is sized by its text and not by its 20 elements: 2 bytes of length word
    // plus 6 of UTF-8.
    QCOMPARE(var.getDataSize(), 8);
    EtIPDataTableRequest request;
    QVERIFY(EipProtocolHelper::packRequest(1, var, &request));
    QCOMPARE(int(request.service), 0x4D);
    // The whole string goes out as one element, whatever the character count of the variable.
    QCOMPARE(request.elementCount, 1);
    QCOMPARE(request.value, QByteArray::fromHex("0600") + QStringLiteral("温度").toUtf8());
    QCOMPARE(var.setData(nullptr, 0, true), -1);
}

// For a DINT, length and size must agree. For a STRING the size also counts the length word, so 5
// bytes of text need size 7.
void tst_CVariable::writeLengths_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("ok");
    QTest::newRow("BOOL one byte") << int(CIP_BOOL) << 1 << 2 << true;
    QTest::newRow("BOOL two bytes of two") << int(CIP_BOOL) << 2 << 2 << true;
    // Also one byte short, like 1 of 2, but refused: the allowance is for the single BOOL that is
    // held in a word.
    QTest::newRow("BOOL three of four") << int(CIP_BOOL) << 3 << 4 << false;
    QTest::newRow("DINT") << int(CIP_DINT) << 4 << 4 << true;
    QTest::newRow("DINT short") << int(CIP_DINT) << 3 << 4 << false;
    QTest::newRow("STRING") << int(CIP_STRING) << 5 << 7 << true;
    QTest::newRow("STRING without its word") << int(CIP_STRING) << 5 << 5 << false;
}

void tst_CVariable::writeLengths()
{
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(int, size);
    QFETCH(bool, ok);
    QCOMPARE(EipProtocolHelper::checkRequestVarLen(type, length, size), ok);
}

void tst_CVariable::readReplyChecks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("error");
    // Little-endian for 1234; the bytes are stored as they arrive, without swapping.
    QTest::newRow("DINT") << "DINT" << QByteArray::fromHex("d2040000") << 0 << true << 0;
    QTest::newRow("DINT short") << "DINT" << QByteArray::fromHex("d204") << 0 << false << 0;
    // Surplus bytes are a reason to refuse the value, not to cut it to 4.
    QTest::newRow("DINT oversized") << "DINT" << QByteArray::fromHex("d20400005a5a5a") << 0 << false << 0;
    // Status 0 without data is not a success, so error code 0 alone does not tell that a value was
    // stored.
    QTest::newRow("no value") << "DINT" << QByteArray() << 0 << false << 0;
    QTest::newRow("refused") << "DINT" << QByteArray() << 5 << false << 5;
    QTest::newRow("single BOOL as a word") << "BOOL" << QByteArray::fromHex("0100") << 0 << true << 0;
}

void tst_CVariable::readReplyChecks()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, value);
    QFETCH(int, status);
    QFETCH(bool, stored);
    QFETCH(int, error);
    CVariable var = variable(QStringLiteral("Counter"), type, 1);
    // A marker that differs from the values in the rows, to show that a refused reply leaves the
    // data untouched.
    var.setData("keep", 4, false);
    QCOMPARE(EipProtocolHelper::parseOneReadResponse(readReply(value, quint8(status)), var), stored);
    QCOMPARE(var.getData(), stored ? value : QByteArray("keep"));
    QCOMPARE(var.getErrorCode(), error);
}

void tst_CVariable::privateLengths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("monitorRequest");
    QTest::addColumn<int>("memReadReply");
    QTest::newRow("DINT, even path") << "Flag" << "DINT" << 16 << 6;
    QTest::newRow("SINT, odd path") << "Run" << "SINT" << 16 << 4;
    QTest::newRow("BOOL") << "Run" << "BOOL" << 16 << 4;
    QTest::newRow("LREAL") << "Speed" << "LREAL" << 18 << 10;
}

void tst_CVariable::privateLengths()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    QFETCH(int, monitorRequest);
    QFETCH(int, memReadReply);
    StructPackLenInfo info;
    QVERIFY(EipProtocolHelper::calcPrivateMulitPackageLen(variable(path, type, 1), info));
    QCOMPARE(int(info.monitorRequest), monitorRequest);
    QCOMPARE(int(info.monitorReply), 24);
    QCOMPARE(int(info.memReadRequest), 18);
    QCOMPARE(int(info.memReadReply), memReadReply);
}

void tst_CVariable::monitorBodies()
{
    const QList<CVariable> list{variable(QStringLiteral("Run"), QStringLiteral("BOOL"), 1),
                                variable(QStringLiteral("Flag"), QStringLiteral("DINT"), 1)};
    // The head ends with the item count, here 2. An item's length leaves out its own word: 2 + 2 +
    // 10 gives 14, or "0e00".
    const QByteArray body = EipProtocolHelper::monitorRequestBody(list);
    // The odd name ("VAR://Run", 9 bytes) is padded and its item length counts the pad.
    QCOMPARE(body.toHex(), QByteArray("0000ff3f000000000200"
                                      "0e00" "9200" "0900") + QByteArray("VAR://Run").toHex() + "00"
                               + "0e00" "9200" "0a00" + QByteArray("VAR://Flag").toHex());
    StructPackLenInfo run;
    StructPackLenInfo flag;
    EipProtocolHelper::calcPrivateMulitPackageLen(list.at(0), run);
    EipProtocolHelper::calcPrivateMulitPackageLen(list.at(1), flag);
    // Ties the calculated lengths to the bytes really built: 10 + 16 + 16 = 42. If one side
    // changes alone, planned packet sizes no longer fit.
    QCOMPARE(body.size(), 10 + run.monitorRequest + flag.monitorRequest);

    // A 12-byte head with the monitor id first and the count last, then 24 bytes for each
    // variable, which is the monitorReply length checked above.
    QByteArray reply = QByteArray::fromHex("0700000000000000" "0000" "0200");
    reply += QByteArray::fromHex("0010000000000000" "c1000000" "02000000" "00000000" "00000000");
    reply += QByteArray::fromHex("0020000000000000" "c4000000" "04000000" "00000000" "00000000");
    StructTagVarMonitorResponseInfo info;
    QVERIFY(EipProtocolHelper::parseMonitorBody(reply, list, info));
    QCOMPARE(info.monitorId, quint64(7));
    // The entries carry no names, so the second one belongs to "Flag" because it is second in the
    // list. Requests and replies must use the same order.
    QCOMPARE(info.addresses.value("Flag").address, quint64(0x2000));
    QVERIFY(!EipProtocolHelper::parseMonitorBody(reply.left(reply.size() - 1), list, info));
    QVERIFY(!EipProtocolHelper::parseMonitorBody(reply, list.mid(0, 1), info));   // another count
}

void tst_CVariable::memoryReadReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("parsed");
    // The length words come together before the data, and odd data is padded: length 1 occupies
    // "0100", length 4 the four bytes after it.
    QTest::newRow("a byte and a word") << QByteArray::fromHex("0200" "0200" "0100" "0400" "0100" "2a000000") << true;
    // Length 5 would take 6 bytes with its pad, but 4 are left.
    QTest::newRow("item past the end") << QByteArray::fromHex("0200" "0200" "0100" "0500" "0100" "2a000000") << false;
    QTest::newRow("lengths past the end") << QByteArray::fromHex("0300" "0300" "0100") << false;
    // The length word is 257 and 258 bytes follow, enough with the pad, so it is the size limit
    // that refuses this body.
    QTest::newRow("item over 256 bytes") << QByteArray::fromHex("0100" "0100" "0101") + QByteArray(258, 'x') << false;
}

void tst_CVariable::memoryReadReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, parsed);
    StructTagVarMemOperateResponseInfo info;
    QCOMPARE(EipProtocolHelper::parseMemReadBody(body, info), parsed);
    if (!parsed)
        return;
    QList<CVariable> list{variable(QStringLiteral("Run"), QStringLiteral("BOOL"), 1),
                          variable(QStringLiteral("Flag"), QStringLiteral("DINT"), 1)};
    // Items go to variables by position, so the list must be in the order in which it was
    // requested.
    EipProtocolHelper::storeMemItems(info, list);
    // One byte, as the item's length says; the pad byte is not stored.
    QCOMPARE(list.at(0).getData(), QByteArray(1, '\1'));
    QCOMPARE(list.at(1).getData(), QByteArray::fromHex("2a000000"));
}

// Runs with a core application, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_CVariable)
#include "tst_CVariable.moc"
