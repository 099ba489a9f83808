/*
 * Checks that the map accepts or refuses a program file as a whole, and that what it hands out
 * lies inside the caller's bytes. Each row or test has the Python maker write a file with chosen
 * options into a temporary folder, reads it back and passes its pointer and length to the map.
 * Sections, variants and configuration are then compared with values that the maker wrote or that
 * are defaults.
 */
#include "FileMapV10.h"

#include <QtTest>

#include <vector>

// The program-file map against files written by the Python maker.
class tst_FileMapV10 : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void configuration();
    void variants();

private:
    // Returns the bytes of a freshly made file, or an empty array when the maker fails or the file
    // can't be opened.
    QByteArray make(const QStringList &options);
    QTemporaryDir m_dir;
};

QByteArray tst_FileMapV10::make(const QStringList &options)
{
    const QString out = m_dir.filePath(QStringLiteral("program.down"));
    // The same path serves every call, so the earlier file goes first and can't be read as the
    // result of this one.
    QFile::remove(out);
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), QStringList { PANEL_PROGRAM_MAKER, out } + options) != 0)
        return QByteArray();
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_FileMapV10::load_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("loads");

    QTest::newRow("whole file, trailer") << QStringList() << true;
    QTest::newRow("ends after section 12, version 0") << QStringList { "--end12", "--digit", "0" } << true;
    QTest::newRow("ends after section 12, lengths add up") << QStringList { "--end12" } << true;
    // The total is off by 5 here as in the next row; only the version digit 0 makes this one load.
    QTest::newRow("version 0 need not add up") << QStringList { "--digit", "0", "--total-off", "5" } << true;
    QTest::newRow("lengths do not add up") << QStringList { "--total-off", "5" } << false;
    QTest::newRow("a length word past the end") << QStringList { "--break", "5" } << false;
    QTest::newRow("the last section's word past the end") << QStringList { "--end12", "--break", "12" } << false;
    QTest::newRow("no tool name") << QStringList { "--no-tool" } << false;
    QTest::newRow("stored scrambled") << QStringList { "--scramble" } << true;
}

void tst_FileMapV10::load()
{
    QFETCH(QStringList, options);
    QFETCH(bool, loads);
    QByteArray bytes = make(options);
    QVERIFY(!bytes.isEmpty());
    // Unscrambling works in place, so it has to run before the map sees the bytes.
    if (options.contains(QStringLiteral("--scramble")))
        FileMapV10::unscramble(reinterpret_cast<uchar *>(bytes.data()), bytes.size());
    FileMapV10 map;
    const uchar *data = reinterpret_cast<const uchar *>(bytes.constData());
    QCOMPARE(map.load(data, bytes.size()), loads);
    // The map points into the caller's buffer, so bytes must outlive it. After a refused load the
    // pointer is null.
    QCOMPARE(map.data(), loads ? data : nullptr);
    if (!loads)
        return;
    QCOMPARE(map.formatName(), QStringLiteral("Ladrimax 1.0"));
    const FileMapV10::Section program = map.section(1);
    // The program's bytes begin 14 bytes into section 1.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(program.start) + 14, 3), QByteArray("\x11\x22\x33"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(map.section(3).start), int(map.section(3).length)),
             QByteArray("pass"));
    QCOMPARE(map.config().sizeValue, quint16(16000));

    // Every cut of the file, in a buffer of exactly that size (a read past
    // it is the address checker's), fails cleanly or maps inside it.
    for (int cut = 0; cut < bytes.size(); cut += 7) {
        // The copy holds exactly cut bytes, with cut going 0, 7, 14 and so on; the first is an
        // empty file.
        const std::vector<uchar> part(data, data + cut);
        FileMapV10 cutMap;
        if (cutMap.load(part.data(), cut)) {
            for (int number = 1; number <= FileMapV10::kSections; ++number) {
                const FileMapV10::Section s = cutMap.section(number);
                // An absent section has a null start; any other must end at or before the cut.
                QVERIFY(!s.start || s.start + s.length <= part.data() + cut);
            }
        }
    }
}

void tst_FileMapV10::configuration()
{
    // Values from the file where it holds them, the defaults elsewhere.
    QByteArray bytes = make({ "--r1", "2548", "--sizevalue", "12000", "--format", "2.1", "--text", "Line 3" });
    FileMapV10 map;
    QVERIFY(map.load(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()));
    const FileMapV10::SystemConfig &config = map.config();
    // The version text "2.1" becomes the number 21.
    QCOMPARE(config.formatVersion, 21);
    QCOMPARE(config.text, QStringLiteral("Line 3"));
    QCOMPARE(config.sizeValue, quint16(12000));
    QCOMPARE(config.range[1], quint16(2548));
    QCOMPARE(config.range[10], quint16(511));
    // The value is held signed: 0xFFFF1234 is -60876.
    QCOMPARE(config.optionB, qint32(0xFFFF1234));
}

void tst_FileMapV10::variants()
{
    QByteArray bytes = make({});
    FileMapV10 map;
    QVERIFY(map.load(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()));
    FileMapV10::Section entry;
    QVERIFY(map.variant(10, 1, &entry));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(entry.start), int(entry.length)), QByteArray("second!"));
    QVERIFY(map.variant(13, 0, &entry));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(entry.start), int(entry.length)), QByteArray("six"));
    // Variant indexes start at 0, so with two entries in section 10 the index 2 is one past the
    // end.
    QVERIFY(!map.variant(10, 2, &entry));
    QVERIFY(!map.variant(12, 0, &entry));
    QVERIFY(!map.variant(9, 0, &entry));
}

QTEST_GUILESS_MAIN(tst_FileMapV10)
#include "tst_FileMapV10.moc"
