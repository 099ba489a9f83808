/*
 * Compares the project's variant reader with Qt's own. Accepted types are written by Qt and then
 * decoded by both readers from the same bytes, which must give equal values and equal end
 * positions. Malformed, too deeply nested or unsupported input is mostly put together by hand from
 * big-endian integers and variant headers, and must leave an invalid value and a failed stream.
 */
#include "ProjectVariantReader.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QDateTime>
#include <QRect>
#include <QtTest>

namespace {

QByteArray written(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << value;
    return bytes;
}

// Needs no project stream version: a quint32 is stored as four bytes, big-endian by default, in
// every version.
QByteArray be32(quint32 v)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << v;
    return bytes;
}

// A variant header: type id and null flag.
QByteArray header(quint32 type)
{
    return be32(type) + QByteArray(1, '\0');
}

} // namespace

class tst_ProjectVariantReader : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatQtWrites_data();
    void readsWhatQtWrites();
    void refusesHostileData_data();
    void refusesHostileData();
};

void tst_ProjectVariantReader::readsWhatQtWrites_data()
{
    QTest::addColumn<QVariant>("value");
    QVariantHash properties;
    properties.insert(QStringLiteral("103"), 1);
    properties.insert(QStringLiteral("name"), QStringLiteral("Pumpe"));
    properties.insert(QStringLiteral("list"), QVariantList{ 1.5, QStringLiteral("x"), QVariantList{ true } });
    QVariantMap map;
    map.insert(QStringLiteral("a"), QByteArray("\x01\x02", 2));
    map.insert(QStringLiteral("b"), QStringList{ QStringLiteral("s"), QString() });

    QTest::newRow("invalid") << QVariant();
    QTest::newRow("int") << QVariant(-7);
    QTest::newRow("uint") << QVariant(7u);
    // This is minus 2 to the power of 40, so a reader that kept only 32 bits would lose it.
    QTest::newRow("long long") << QVariant(Q_INT64_C(-1099511627776));
    QTest::newRow("double") << QVariant(2.25);
    QTest::newRow("float") << QVariant(1.5f);
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("text") << QVariant(QStringLiteral("Tür"));
    QTest::newRow("bytes") << QVariant(QByteArray("abc"));
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    QTest::newRow("string list") << QVariant(QStringList{ QStringLiteral("a"), QStringLiteral("b") });
    QTest::newRow("hash with nested lists") << QVariant(properties);
    QTest::newRow("map") << QVariant(map);
}

void tst_ProjectVariantReader::readsWhatQtWrites()
{
    QFETCH(QVariant, value);
    // The extra bytes show whether the reader stops exactly at the end of the value; with nothing
    // behind it, reading too far could go unnoticed.
    const QByteArray bytes = written(value) + "tail";
    QDataStream theirs(bytes);
    setProjectStreamVersion(theirs);
    QVariant expected;
    theirs >> expected;

    QDataStream in(bytes);
    setProjectStreamVersion(in);
    // Starts out valid, so that the "invalid" row passes only if the reader really overwrites it.
    QVariant got(42);
    QVERIFY(ProjectVariantReader::read(in, &got));
    QCOMPARE(got, expected);
    QCOMPARE(in.device()->pos(), theirs.device()->pos());
}

void tst_ProjectVariantReader::refusesHostileData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray deep;
    // The loop runs kMaxDepth + 2 times, each turn opening a list of one element, with an int in
    // the innermost. Apart from its depth the data is well formed.
    for (int i = 0; i <= ProjectVariantReader::kMaxDepth + 1; ++i)
        deep += header(QMetaType::QVariantList) + be32(1);
    deep += written(1);

    QTest::newRow("list count past the end") << header(QMetaType::QVariantList) + be32(0xffffffff) + written(1);
    QTest::newRow("string list count past the end") << header(QMetaType::QStringList) + be32(0x40000000);
    QTest::newRow("hash count past the end") << header(QMetaType::QVariantHash) + be32(0x7fffffff) + be32(0);
    QTest::newRow("nested too deep") << deep;
    // Qt itself can read this value back; it is refused for its type, not for damage.
    QTest::newRow("a type project files do not hold") << written(QRect(1, 2, 3, 4));
    QTest::newRow("user type by name") << header(127) + be32(4) + QByteArray("QUrl") + be32(0);
    QTest::newRow("cut text") << header(QMetaType::QString) + be32(8) + QByteArray("ab");
    // The list announces two elements. The first int is complete, but the second ends after its
    // header, so the failure comes when part of the list has already been read.
    QTest::newRow("cut list element") << header(QMetaType::QVariantList) + be32(2) + written(1) + header(2);
    QTest::newRow("empty") << QByteArray();
}

void tst_ProjectVariantReader::refusesHostileData()
{
    QFETCH(QByteArray, bytes);
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    QVariant got(42);
    QVERIFY(!ProjectVariantReader::read(in, &got));
    // The old 42 and any elements read before the failure must be gone, and the stream must carry
    // the error so that later reads on it fail too.
    QVERIFY(!got.isValid());
    QVERIFY(in.status() != QDataStream::Ok);
}

QTEST_GUILESS_MAIN(tst_ProjectVariantReader)
#include "tst_ProjectVariantReader.moc"
