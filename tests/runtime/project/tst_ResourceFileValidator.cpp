/*
 * Checks ResourceFileValidator on binary resource files that rcc builds during the test. The
 * helper compile() writes two text files and a .qrc into a temporary folder, runs rcc and returns
 * the bytes. The layout test expects them to be accepted, registers the file and reads the content
 * back through its resource path. The damage test overwrites fields of the header, tree, names or
 * payload in a good file of layout 3 and expects a refusal with a reason.
 */
#include "ResourceBundle.h"
#include "ResourceFileValidator.h"

#include <QFile>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Compressible enough for rcc to store it compressed when asked.
const QByteArray kContent = QByteArray("panel resource line\n").repeated(64);

void putBe32(QByteArray *bytes, int at, quint32 value)
{
    // The offset is not checked here or in be32, so four bytes must exist from there on. Calling
    // data() detaches the array, which leaves shared copies unchanged.
    qToBigEndian(value, reinterpret_cast<uchar *>(bytes->data()) + at);
}

quint32 be32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

} // namespace

// The resource file check on files of Qt's own resource compiler, in each of
// its layouts, and on damage a flipped byte does not show: a loop in the tree,
// a negative child count, unknown file flags.
class tst_ResourceFileValidator : public QObject
{
    Q_OBJECT

private slots:
    void layoutsOfTheResourceCompiler_data();
    void layoutsOfTheResourceCompiler();
    void damageInsideTheFile_data();
    void damageInsideTheFile();

private:
    QByteArray compile(int formatVersion, const QString &compression);

    QTemporaryDir m_dir;
};

// `compression`: "zlib", "zstd" or empty for none.
QByteArray tst_ResourceFileValidator::compile(int formatVersion, const QString &compression)
{
    QFile content(m_dir.filePath(QStringLiteral("a.txt")));
    if (!content.open(QIODevice::WriteOnly) || content.write(kContent) != kContent.size())
        return {};
    content.close();
    QFile qrc(m_dir.filePath(QStringLiteral("r.qrc")));
    if (!qrc.open(QIODevice::WriteOnly))
        return {};
    qrc.write("<RCC><qresource prefix=\"/t\"><file>a.txt</file><file>sub/b.txt</file></qresource></RCC>\n");
    qrc.close();
    QDir(m_dir.path()).mkpath(QStringLiteral("sub"));
    // copy() does not overwrite: from the second call on it fails, and the file of the first call,
    // with the same content, is used.
    QFile::copy(content.fileName(), m_dir.filePath(QStringLiteral("sub/b.txt")));
    // layoutsOfTheResourceCompiler builds the same name to register the file, so the two patterns
    // must change together.
    const QString out = m_dir.filePath(QStringLiteral("r%1%2.rcc").arg(formatVersion).arg(compression));
    QStringList arguments{ QStringLiteral("-binary"), QStringLiteral("--format-version"), QString::number(formatVersion),
                           qrc.fileName(), QStringLiteral("-o"), out };
    arguments << (!compression.isEmpty() ? QStringList{ QStringLiteral("--compress-algo"), compression,
                                                        QStringLiteral("--threshold"), QStringLiteral("0") }
                                         : QStringList{ QStringLiteral("--no-compress") });
    QProcess rcc;
    rcc.setProcessChannelMode(QProcess::ForwardedChannels);
    rcc.start(ResourceBundle::rccPath(), arguments);
    if (!rcc.waitForFinished(30000) || rcc.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_ResourceFileValidator::layoutsOfTheResourceCompiler_data()
{
    QTest::addColumn<int>("formatVersion");
    QTest::addColumn<QString>("compression");
    QTest::newRow("layout 1") << 1 << QString();
    QTest::newRow("layout 2") << 2 << QString();
    QTest::newRow("layout 2 compressed") << 2 << QStringLiteral("zlib");
    QTest::newRow("layout 3") << 3 << QString();
    QTest::newRow("layout 3 compressed") << 3 << QStringLiteral("zlib");
    // rcc writes zstd from format version 3 on, so the older layouts have no such row.
    QTest::newRow("layout 3 zstd") << 3 << QStringLiteral("zstd");
}

void tst_ResourceFileValidator::layoutsOfTheResourceCompiler()
{
    QFETCH(int, formatVersion);
    QFETCH(QString, compression);
    const bool compress = !compression.isEmpty();
    const QByteArray bytes = compile(formatVersion, compression);
    QVERIFY(bytes.startsWith("qres"));
    QCOMPARE(int(be32(bytes, 4)), formatVersion);
    QString reason;
    QVERIFY2(ResourceFileValidator::check(bytes, &reason), qPrintable(reason));

    const QString path = m_dir.filePath(QStringLiteral("r%1%2.rcc").arg(formatVersion).arg(compression));
    // Files appear under root, prefix and name, for example :/v3zlib/t/a.txt, and a root per row
    // keeps the rows apart.
    const QString root = QStringLiteral("/v%1%2").arg(formatVersion).arg(compression);
    QVERIFY2(ResourceFileValidator::registerChecked(path, root, &reason), qPrintable(reason));
    {
        // The inner block closes the file before the unregistering, which reports failure while
        // something still refers to the data.
        QFile nested(QStringLiteral(":%1/t/sub/b.txt").arg(root));
        QVERIFY(nested.open(QIODevice::ReadOnly));
        QCOMPARE(nested.readAll(), kContent);
        // Shows that rcc stored the entry in the form the row asks for.
        QCOMPARE(QResource(QStringLiteral(":%1/t/a.txt").arg(root)).isCompressed(), compress);
    }
    QVERIFY(QResource::unregisterResource(path, root));
}

void tst_ResourceFileValidator::damageInsideTheFile_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("root is its own child") << "loop";
    QTest::newRow("negative child count") << "negative count";
    QTest::newRow("unknown file flags") << "flags";
    QTest::newRow("first child past the tree") << "child index";
    QTest::newRow("layout 4") << "version";
    QTest::newRow("compressed entry claims 2 GiB") << "expanded";
    QTest::newRow("directory with an empty name") << "name:";
    QTest::newRow("directory named ..") << "name:..";
    QTest::newRow("name holding a slash") << "name:s/b";
    QTest::newRow("zstd entry claims 2 GiB") << "zstd claim";
    QTest::newRow("zstd entry claims more than its blocks") << "zstd blocks";
}

// Overwrites the first payload with a zstd frame that claims `claimed`
// bytes and holds one block of 1000 repeated bytes.
void putZstdClaim(QByteArray *bytes, quint32 claimed)
{
    // The word at 12 is the offset of the payloads. The first four bytes there are the entry's
    // length, which is skipped and stays unchanged.
    const int payload = int(be32(*bytes, 12)) + 4;
    QByteArray frame = QByteArray::fromHex("28b52ffda0");   // magic; single segment, 4-byte size
    frame.append(4, '\0');
    qToLittleEndian(claimed, reinterpret_cast<uchar *>(frame.data()) + 5);
    // 1000 * 8 + 2 + 1 is 8003, or 0x1F43, stored low byte first as 43 1F 00.
    const quint32 block = (1000u << 3) | (1u << 1) | 1u;   // last block, one byte repeated
    frame.append(char(block & 0xFF)).append(char((block >> 8) & 0xFF)).append(char(block >> 16)).append('x');
    // The 13 bytes of the frame replace 13, so the offsets in the file stay right.
    bytes->replace(payload, frame.size(), frame);
}

// Gives the directory "sub" another name of at most three characters, in place.
void renameSub(QByteArray *bytes, const QString &name)
{
    // Names are big-endian UTF-16, so "sub" is six bytes with zeros among them; the explicit
    // length is needed because a C string would end at the first zero. The two bytes at -6 hold
    // the name's length, and the four after them are left as they were.
    const int at = bytes->indexOf(QByteArray::fromRawData("\0s\0u\0b", 6));
    // In a helper QVERIFY leaves just this function: the failure is recorded, but the calling test
    // goes on.
    QVERIFY(at >= 6 && name.size() <= 3);
    (*bytes)[at - 6] = 0;
    (*bytes)[at - 5] = char(name.size());
    // The high bytes are zero already, so writing the low ones is enough for Latin-1 characters.
    for (int i = 0; i < name.size(); ++i)
        (*bytes)[at + 2 * i + 1] = name.at(i).toLatin1();
}

void tst_ResourceFileValidator::damageInsideTheFile()
{
    QFETCH(QString, damage);
    const bool zlib = damage == QLatin1String("expanded");
    const bool zstd = damage.startsWith(QLatin1String("zstd"));
    QByteArray bytes = compile(3, zlib ? QStringLiteral("zlib") : zstd ? QStringLiteral("zstd") : QString());
    QVERIFY(bytes.startsWith("qres"));
    // The word at 8 is the offset of the tree. In its first entry, the root, the child count is at
    // + 6 and the index of the first child at + 10. Index 0 is the root again, and an index equal
    // to the file size lies beyond any tree that fits in the file.
    const int tree = int(be32(bytes, 8));
    if (damage == QLatin1String("loop"))
        putBe32(&bytes, tree + 10, 0);
    else if (damage == QLatin1String("negative count"))
        putBe32(&bytes, tree + 6, 0xFFFFFFFFu);
    else if (damage == QLatin1String("flags"))
        putBe32(&bytes, 20, 0x80);
    else if (damage == QLatin1String("child index"))
        putBe32(&bytes, tree + 10, quint32(bytes.size()));
    else if (damage == QLatin1String("expanded"))
        putBe32(&bytes, int(be32(bytes, 12)) + 4, 0x7FFFFFF0u);   // the first payload's expanded size
    else if (damage.startsWith(QLatin1String("name:")))
        renameSub(&bytes, damage.mid(5));
    else if (damage == QLatin1String("zstd claim"))
        putZstdClaim(&bytes, 0x7FFFFFF0u);
    else if (damage == QLatin1String("zstd blocks"))
        putZstdClaim(&bytes, 1001);
    else
        putBe32(&bytes, 4, 4);
    QString reason;
    QVERIFY(!ResourceFileValidator::check(bytes, &reason));
    QVERIFY(!reason.isEmpty());
    qDebug() << damage << "refused:" << reason;
    // With the claim alone changed, acceptance shows that the refusal above came from the claimed
    // size and not from the handmade frame.
    if (zstd) {
        // The same frame claiming what its block holds passes.
        putZstdClaim(&bytes, 1000);
        QVERIFY2(ResourceFileValidator::check(bytes, &reason), qPrintable(reason));
    }
}

QTEST_MAIN(tst_ResourceFileValidator)
#include "tst_ResourceFileValidator.moc"
