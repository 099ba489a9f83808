/*
 * The tests pass real plug-in files, or files made to look like them, to RecordingRegistry, and
 * judge the outcome by the return value, the number of loaded plug-ins, the factory look-up and
 * the log lines it recorded. Paths of the prepared plug-ins come from the build as macros; copies
 * and junk files go into temporary folders. After a load or a refusal the tests also ask Qt
 * whether the library is still held by the process. The last two tests need no plug-in: they check
 * the byte layout of the information record in plain memory.
 */
#include "AbstractObject.h"
#include "PluginInterfaceInfo.h"
#include "RecordingRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The macros must expand to string literals, because QStringLiteral builds its data at compile
// time and takes nothing else.
const QString kGoodPlugin = QStringLiteral(UD_TEST_PLUGIN_GOOD);
const QString kShortPlugin = QStringLiteral(UD_TEST_PLUGIN_SHORT);
const QString kUnresolvedPlugin = QStringLiteral(UD_TEST_PLUGIN_UNRESOLVED);
const QString kOwnLibrary = QStringLiteral(UD_TEST_OWN_LIBRARY);
const char kGoodKey[] = "CommunicationDeviceFactory.TestGood";

// The line number is part of the compared text, so loaderLine(156, "x") matches only a message
// that the loader reports with 156. The text goes in last, so a percent sign inside a path is not
// taken for a place marker.
QString loaderLine(int line, const QString &text)
{
    return QStringLiteral("loadOnePlugin() at UnifiedDevices/common/UnifiedDevices:%1 %2").arg(line).arg(text);
}

// QPluginLoader objects for the same file share one library state within the process. A new object
// therefore tells whether the registry's loader still holds the file, without loading it.
bool isLoaded(const QString &path)
{
    return QPluginLoader(path).isLoaded();
}

} // namespace

class tst_UDPluginLoader : public QObject
{
    Q_OBJECT

private slots:
    void acceptsFullRecordAndRegistersFactory();
    void refusesShortRecord();
    void refusesPluginWhoseLoadFails();
    void reportsFileThatIsNotLoaded_data();
    void reportsFileThatIsNotLoaded();
    void folderSkipsBuiltInProtocolPlugin();
    void infoRecordLayout();
    void infoRecordNeedsRoom();
};

void tst_UDPluginLoader::acceptsFullRecordAndRegistersFactory()
{
    RecordingRegistry registry;
    QVERIFY(registry.loadOnePlugin(kGoodPlugin));
    QVERIFY(registry.findObject(kGoodKey));
    QCOMPARE(registry.loadedPluginCount(), 1);
    // Being the last line, the success message has to come after everything the plug-in itself
    // logged while loading.
    QCOMPARE(registry.lines.last(), loaderLine(156, QStringLiteral("plugin [%1] loaded success").arg(kGoodPlugin)));
    QCOMPARE(registry.types.last(), UD::LogDebug);

    // Unloading has to undo all three effects: the count, the registered factory and the mapped
    // library. The plug-in's own "unload" line shows that its unload code ran before the library
    // went.
    registry.unloadPlugins();
    QCOMPARE(registry.loadedPluginCount(), 0);
    QVERIFY(registry.lines.contains(QStringLiteral("unload TestGood")));
    QCOMPARE(registry.findObject(kGoodKey), nullptr);
    QVERIFY(!isLoaded(kGoodPlugin));
}

void tst_UDPluginLoader::refusesShortRecord()
{
    RecordingRegistry registry;
    QVERIFY(!registry.loadOnePlugin(kShortPlugin));
    QCOMPARE(registry.loadedPluginCount(), 0);
    QVERIFY(!registry.lines.contains(QStringLiteral("load TestShort"))); // record checked first
    // The refused plug-in still gets its unload call although its load call was never made, so a
    // plug-in's unload must cope with that.
    QVERIFY(registry.lines.contains(QStringLiteral("unload TestShort")));
    QCOMPARE(registry.lines.last(), loaderLine(156, QStringLiteral("plugin [%1] loaded failed").arg(kShortPlugin)));
    QCOMPARE(registry.findObject("CommunicationDeviceFactory.TestShort"), nullptr);
    QVERIFY(!isLoaded(kShortPlugin));
}

void tst_UDPluginLoader::refusesPluginWhoseLoadFails()
{
    // A second copy of the same driver: its factory key is taken, so its load() fails;
    // its unload() must not remove the factory that the first copy registered.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The other file name makes Qt treat the copy as a library of its own; loading the first path
    // again would only share the library already there.
    const QString copy = dir.filePath(QStringLiteral("libSecondCopy.so"));
    QVERIFY(QFile::copy(kGoodPlugin, copy));

    RecordingRegistry registry;
    QVERIFY(registry.loadOnePlugin(kGoodPlugin));
    UD::AbstractObject *first = registry.findObject(kGoodKey);
    QVERIFY(!registry.loadOnePlugin(copy));
    QCOMPARE(registry.lines.last(), loaderLine(156, QStringLiteral("plugin [%1] loaded failed").arg(copy)));
    // The same pointer, not just some object under the key, proves that the first factory was
    // neither replaced nor registered anew.
    QCOMPARE(registry.findObject(kGoodKey), first);
    QCOMPARE(registry.loadedPluginCount(), 1);
    registry.unloadPlugins();
    QCOMPARE(registry.findObject(kGoodKey), nullptr);
}

void tst_UDPluginLoader::reportsFileThatIsNotLoaded_data()
{
    QTest::addColumn<QString>("file"); // copied into a temporary folder; empty: a path that does not exist
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");

    // Plug-ins that fail are faults; the program's own libraries and other files
    // without plug-in metadata beside them are not.
    QTest::newRow("missing file") << QString() << QStringLiteral("loaded error:") << int(UD::LogWarning);
    QTest::newRow("plug-in with an unresolved symbol") << kUnresolvedPlugin << QStringLiteral("loaded error:")
                                                       << int(UD::LogWarning);
    QTest::newRow("the program's own library") << kOwnLibrary << QStringLiteral("skipped: no plugin meta data")
                                               << int(UD::LogDebug);
    QTest::newRow("not a library") << QStringLiteral("not a library")
                                   << QStringLiteral("skipped: no plugin meta data") << int(UD::LogDebug);
}

void tst_UDPluginLoader::reportsFileThatIsNotLoaded()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(int, type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("libCandidate.so"));
    // The column has three uses: an existing path is copied, an empty string leaves the candidate
    // missing, and other text becomes the content of the candidate, as with "not a library".
    if (QFileInfo::exists(file)) {
        QVERIFY(QFile::copy(file, path));
    } else if (!file.isEmpty()) {
        // The file is closed when this block ends, so its bytes are written out before the loader
        // opens the path.
        QFile junk(path);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(file.toUtf8());
    }

    RecordingRegistry registry;
    QVERIFY(!registry.loadOnePlugin(path));
    QCOMPARE(registry.loadedPluginCount(), 0);
    // A refusal gives exactly one line, so the user sees one cause for each file.
    QCOMPARE(registry.lines.size(), 1);
    // Only the start is compared, since the rest of an error text is the loader's own wording.
    // These outcomes carry 160, unlike the 156 of plug-ins that were opened and then accepted or
    // refused.
    QVERIFY2(registry.lines.first().startsWith(loaderLine(160, QStringLiteral("plugin [%1] %2").arg(path, text))),
             qPrintable(registry.lines.first()));
    QCOMPARE(int(registry.types.first()), type);
    QVERIFY(!isLoaded(path));
}

void tst_UDPluginLoader::folderSkipsBuiltInProtocolPlugin()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::copy(kGoodPlugin, dir.filePath(QStringLiteral("libGood.so"))));
    // Loaded by the runtime itself, never by the folder scan (the name is compared without case).
    QVERIFY(QFile::copy(kShortPlugin, dir.filePath(QStringLiteral("libvelantraUDruntime.so"))));
    // This file has the plug-in suffix, so the scan tries it and logs a skip. The text file below
    // has another suffix and must not be mentioned at all.
    QFile broken(dir.filePath(QStringLiteral("broken.so")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();

    RecordingRegistry registry;
    registry.loadPlugins(dir.path());
    // Of the four files just libGood.so counts, and the broken one must not stop the scan.
    QCOMPARE(registry.loadedPluginCount(), 1);
    QVERIFY(registry.findObject(kGoodKey));
    const QString joined = registry.lines.join(QLatin1Char('\n'));
    QVERIFY2(!joined.contains(QLatin1String("TestShort")) && !joined.contains(QLatin1String("velantraUDruntime")),
             qPrintable(joined));
    QVERIFY2(joined.contains(QStringLiteral("plugin [%1] skipped").arg(dir.filePath(QStringLiteral("broken.so")))),
             qPrintable(joined));
    QVERIFY(!registry.types.contains(UD::LogWarning));
    QVERIFY(!joined.contains(QLatin1String("notes.txt")));
    registry.unloadPlugins();
}

// The fields follow each other without gaps: type at 0, interface version at 4, version at 8,
// vendor at 12 with 64 bytes and description at 76 with 128 bytes, which makes 204.
void tst_UDPluginLoader::infoRecordLayout()
{
    PluginInterfaceInfo info;
    info.interfaceType = 1;
    info.interfaceVersion = 0x01020304;
    info.version = {{0, 0, 1, 0}};
    info.vendor = QByteArray(70, 'V'); // longer than its 64-byte field
    info.description = "Modbus";
    // The filler differs from zero, so padding that writeTo failed to clear, or a byte written
    // past the record, would show.
    QByteArray buffer(2048, '\xAA');
    QCOMPARE(info.writeTo(buffer.data(), buffer.size()), 204);

    QCOMPARE(buffer.mid(0, 4), QByteArray("\x01\x00\x00\x00", 4));
    // The lowest byte comes first: 0x01020304 is stored as 04 03 02 01.
    QCOMPARE(buffer.mid(4, 4), QByteArray("\x04\x03\x02\x01", 4));
    QCOMPARE(buffer.mid(8, 4), QByteArray("\x00\x00\x01\x00", 4));
    // Of the 70 letters 64 are kept and no closing zero is added; the next byte, at 76, already
    // belongs to the description.
    QCOMPARE(buffer.mid(12, 64), QByteArray(64, 'V'));
    QCOMPARE(buffer.mid(76, 6), QByteArray("Modbus"));
    // The six letters of "Modbus" leave 122 of the 128 description bytes, and all of them are
    // zero.
    QCOMPARE(buffer.mid(82, 122), QByteArray(122, '\0'));
    QCOMPARE(buffer.at(204), '\xAA'); // nothing beyond the record

    PluginInterfaceInfo back;
    QVERIFY(back.readFrom(buffer.constData(), 204));
    QCOMPARE(back.interfaceVersion, 0x01020304);
    QCOMPARE(back.version[2], quint8(1));
    // With no zero in the field, reading has to stop at its 64th byte instead of running on into
    // the description.
    QCOMPARE(back.vendor, QByteArray(64, 'V'));
    QCOMPARE(back.description, QByteArray("Modbus"));
}

void tst_UDPluginLoader::infoRecordNeedsRoom()
{
    PluginInterfaceInfo info;
    info.vendor = "V";
    // One byte less than the record needs. Writing must refuse before it touches the buffer, and
    // reading must refuse before it changes the fields already set.
    QByteArray small(203, '\xAA');
    QCOMPARE(info.writeTo(small.data(), small.size()), 0);
    QCOMPARE(small, QByteArray(203, '\xAA'));
    QVERIFY(!info.readFrom(small.constData(), small.size()));
    QCOMPARE(info.vendor, QByteArray("V"));
}

QTEST_GUILESS_MAIN(tst_UDPluginLoader)
#include "tst_UDPluginLoader.moc"
