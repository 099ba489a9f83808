/*
 * Writes two tag definitions to a temporary file with TagTableWriter, loads them into a TagTable
 * and lets the table make nodes through a callback into the registry. A TagNodeValueSource over
 * the registry's tag store then answers the lookups. The load has to come before createNodes,
 * since the nodes are made from the loaded definitions.
 */
#include "RuntimeUDRegistry.h"
#include "TagNodeValueSource.h"
#include "TagStore.h"
#include "TagTable.h"
#include "TagTableWriter.h"
#include "TagValueConverter.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

// The loaded table turned into the registry's tag nodes, and the values the
// limits and texts then see.
class tst_TagTableNodes : public QObject
{
    Q_OBJECT

private slots:
    void nodesFromFile();
};

void tst_TagTableNodes::nodesFromFile()
{
    TagDefinition internal;
    internal.tagId = 11;
    internal.dataType = 4;
    internal.byteLength = 2;
    internal.connectionId = 0;
    internal.name = QStringLiteral("level");
    internal.addressText = QStringLiteral("1#100#0");
    internal.initialValue = QStringLiteral("5");
    // Copied from internal, so data type 4, the length of 2 bytes and the initial value 5 hold for
    // both tags; only id, connection, name and address differ.
    TagDefinition device = internal;
    device.tagId = 12;
    device.connectionId = 3;   // no such connection here
    device.name = QStringLiteral("remote");
    device.addressText = QStringLiteral("40001");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tags.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(TagTableWriter::writeTagTable(file, { internal, device }, {}, {}));
    // Closed before the load, so that buffered bytes are on disk when the table opens the same
    // path.
    file.close();

    TagTable table;
    QVERIFY(table.loadFile(path, ShortVersionInfo::make(2, 0, 0, 0)));
    // A failed load leaves no definitions behind, so the good file has to be loaded again before
    // nodes can be made.
    QVERIFY(!table.loadFile(dir.filePath(QStringLiteral("missing.dat")), ShortVersionInfo()));
    QVERIFY(table.definitions().isEmpty());
    QVERIFY(table.loadFile(path, ShortVersionInfo::make(2, 0, 0, 0)));

    RuntimeUDRegistry registry;
    QCOMPARE(table.createNodes([&registry](const TagDefinition &d) { return registry.createTagNode(d); }), 2);

    const TagNodeValueSource source(registry.tagStore());
    QVERIFY(source.tagExists(11));
    QVERIFY(source.tagExists(12));
    QVERIFY(!source.tagExists(99));
    QCOMPARE(source.tagIdByName(QStringLiteral("remote")), 12);
    QCOMPARE(source.tagIdByName(QString()), -1);
    QVERIFY(!source.tagValueByName(QString()).isValid());
    QVERIFY(source.isTagConnected(11));    // internal tags are always connected
    QVERIFY(!source.isTagConnected(12));   // a device tag waits for its first read
    // The initial value 5 does not show for the unread device tag; the offline text does.
    QCOMPARE(source.tagValue(12), QVariant(TagValueConverter::offlineText()));
    QCOMPARE(source.tagDataType(11), 4);
}

QTEST_GUILESS_MAIN(tst_TagTableNodes)
#include "tst_TagTableNodes.moc"
