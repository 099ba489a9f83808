/*
 * Compiles a small .ts source with lrelease once and tests the validator on the result. The sound
 * catalogue must pass, also with a context table appended, and damaged copies must be refused with
 * a reason. The helpers read and patch big-endian lengths and offsets, and sectionAt() finds a
 * section's head, so that each damage lands on a known field. The last test flips one byte at a
 * time and lets QTranslator use whatever the validator accepts. Qt Test runs initTestCase() first,
 * and it fills m_qm, which the tests and the row builder then copy but do not change.
 */
#include "TranslationCatalogueValidator.h"
#include "TranslationWriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtEndian>
#include <QtTest>

namespace {

constexpr int kCatalogueMagicBytes = 16;
// One tag byte and a 32-bit big-endian length, which counts the body without this head.
constexpr int kCatalogueSectionHeadBytes = 5;

const QByteArray kTs = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context><name>ScreenScene</name>
<message><source>12_text</source><translation>Pump</translation></message>
<message><source>13_text</source><translation>Valve</translation></message>
</context>
<context><name>AlarmView</name>
<message><source>1_alarm</source><translation>Tank high</translation></message>
</context>
</TS>
)";

quint32 catalogueBe32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

// The caller must make sure that four bytes exist from `at` on. data() detaches the array, so
// patching a copy leaves m_qm as it was.
void cataloguePutBe32(QByteArray *bytes, int at, quint32 value)
{
    qToBigEndian(value, reinterpret_cast<uchar *>(bytes->data()) + at);
}

QByteArray section(char tag, const QByteArray &body)
{
    QByteArray head(kCatalogueSectionHeadBytes, '\0');
    head[0] = tag;
    cataloguePutBe32(&head, 1, quint32(body.size()));
    return head + body;
}

// A context table of one bucket whose chain names "ScreenScene": Qt then
// answers only for that context.
QByteArray contextTable(quint16 buckets, quint16 offset)
{
    // A 16-bit bucket count, then one 16-bit offset per bucket. With a single bucket every context
    // name hashes to it.
    QByteArray table(2 + 2 * buckets, '\0');
    qToBigEndian(buckets, reinterpret_cast<uchar *>(table.data()));
    if (buckets > 0)
        qToBigEndian(offset, reinterpret_cast<uchar *>(table.data()) + 2);
    // Qt counts chain offsets in steps of two bytes from the end of the offset table and takes 0
    // as "no chain", so these two bytes put the chain at offset 1. With one bucket it starts at
    // byte 2 + 2 + 2 = 6.
    table += QByteArray(2, '\0');
    // A chain entry is a length byte and the name; a length of 0 ends the chain.
    table += char(11) + QByteArray("ScreenScene") + char(0);
    return table;
}

// Where the section with `tag` starts (its head), -1 when there is none.
int sectionAt(const QByteArray &qm, char tag)
{
    int at = kCatalogueMagicBytes;
    while (at + kCatalogueSectionHeadBytes <= qm.size()) {
        if (qm.at(at) == tag)
            return at;
        // Steps over head and body: a section at 16 with 24 body bytes puts the next head at 16 +
        // 5 + 24 = 45.
        at += kCatalogueSectionHeadBytes + int(catalogueBe32(qm, at + 1));
    }
    return -1;
}

} // namespace

// The catalogue check on lrelease's own output and on damage Qt's loader
// lets through: offsets and lengths inside the sections are followed by
// every translate() and read past the file.
class tst_TranslationCatalogueValidator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void soundCataloguesLoadAndTranslate();
    void damagedCataloguesAreRefused_data();
    void damagedCataloguesAreRefused();
    void everySingleFlipIsRefusedOrHarmless();

private:
    QTemporaryDir m_dir;
    QByteArray m_qm;
};

void tst_TranslationCatalogueValidator::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString ts = m_dir.filePath(QStringLiteral("t.ts"));
    const QString qm = m_dir.filePath(QStringLiteral("t.qm"));
    QFile source(ts);
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(kTs);
    source.close();
    QProcess lrelease;
    lrelease.start(TranslationWriter::lreleasePath(), { QStringLiteral("-silent"), ts, QStringLiteral("-qm"), qm });
    QVERIFY(lrelease.waitForFinished(30000));
    QCOMPARE(lrelease.exitCode(), 0);
    QFile compiled(qm);
    QVERIFY(compiled.open(QIODevice::ReadOnly));
    m_qm = compiled.readAll();
    // A section that is there starts at 16 or later, behind the magic, and a missing one gives -1.
    // The damage rows patch both sections, so they must exist.
    QVERIFY(sectionAt(m_qm, 0x42) > 0);
    QVERIFY(sectionAt(m_qm, 0x69) > 0);
}

void tst_TranslationCatalogueValidator::soundCataloguesLoadAndTranslate()
{
    QString reason;
    QVERIFY2(TranslationCatalogueValidator::check(m_qm, &reason), qPrintable(reason));
    QVERIFY(TranslationCatalogueValidator::checkFile(m_dir.filePath(QStringLiteral("t.qm"))));
    // The magic alone, with no section behind it, counts as sound.
    QVERIFY(TranslationCatalogueValidator::check(m_qm.left(kCatalogueMagicBytes)));

    const QByteArray withContexts = m_qm + section(0x2f, contextTable(1, 1));
    QVERIFY2(TranslationCatalogueValidator::check(withContexts, &reason), qPrintable(reason));
    QTranslator translator;
    // QTranslator does not copy this data, so withContexts has to live as long as the translator
    // is used.
    QVERIFY(translator.load(reinterpret_cast<const uchar *>(withContexts.constData()), withContexts.size()));
    QCOMPARE(translator.translate("ScreenScene", "13_text"), QStringLiteral("Valve"));
    // The message is in the catalogue but its context is not in the table, so the empty answer
    // shows that Qt really consulted the added section.
    QVERIFY(translator.translate("AlarmView", "1_alarm").isEmpty());

    QVERIFY(!TranslationCatalogueValidator::checkFile(m_dir.filePath(QStringLiteral("none.qm")), &reason));
    QVERIFY(!reason.isEmpty());
}

void tst_TranslationCatalogueValidator::damagedCataloguesAreRefused_data()
{
    QTest::addColumn<QByteArray>("qm");
    const int hashes = sectionAt(m_qm, 0x42);
    const int messages = sectionAt(m_qm, 0x69);
    const int firstMessage = messages + kCatalogueSectionHeadBytes;

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("magic cut") << m_qm.left(kCatalogueMagicBytes - 1);
    QByteArray magic = m_qm;
    magic[3] = char(magic.at(3) ^ 0x5A);
    QTest::newRow("wrong magic") << magic;
    QTest::newRow("truncated in a section") << m_qm.left(m_qm.size() - 7);
    // Leaves the tag and two of the four length bytes.
    QTest::newRow("truncated in a section head") << m_qm.left(messages + 3);
    QByteArray longer = m_qm;
    // The messages are the last section here, so one more byte of length ends them one byte past
    // the file.
    cataloguePutBe32(&longer, messages + 1, catalogueBe32(m_qm, messages + 1) + 1);
    QTest::newRow("section longer than the file") << longer;
    QByteArray shorter = m_qm;
    // A hash entry takes 8 bytes. The shortened table still holds whole entries, but the next head
    // is then looked for inside the last entry.
    cataloguePutBe32(&shorter, hashes + 1, catalogueBe32(m_qm, hashes + 1) - 8);
    QTest::newRow("wrong section length") << shorter;
    QTest::newRow("unknown section") << m_qm + section(0x55, "x");
    QTest::newRow("dependency") << m_qm + section(char(0x96), QByteArray(4, '\0'));
    // Three bytes are too few for a section head, so a walk that merely stops there would overlook
    // them.
    QTest::newRow("trailing bytes") << m_qm + QByteArray(3, '\0');

    QByteArray pastMessages = m_qm;
    // An entry is the hash followed by the message offset, hence the + 4.
    cataloguePutBe32(&pastMessages, hashes + kCatalogueSectionHeadBytes + 4, 0x7FFFFFF0);
    QTest::newRow("hash offset past the messages") << pastMessages;
    QByteArray midMessage = m_qm;
    cataloguePutBe32(&midMessage, hashes + kCatalogueSectionHeadBytes + 4, catalogueBe32(m_qm, hashes + kCatalogueSectionHeadBytes + 4) + 1);
    QTest::newRow("hash offset inside a message") << midMessage;
    QByteArray unsorted = m_qm;
    // Qt searches this table by halves, which needs ascending hashes; the highest value in the
    // first entry breaks that order.
    cataloguePutBe32(&unsorted, hashes + kCatalogueSectionHeadBytes, 0xFFFFFFFF);
    QTest::newRow("hash table unsorted") << unsorted;

    // The first message opens with its translation: tag 3, 32-bit length.
    QCOMPARE(int(m_qm.at(firstMessage)), 3);
    QByteArray fieldPast = m_qm;
    cataloguePutBe32(&fieldPast, firstMessage + 1, 0x7FFFFFF0);
    QTest::newRow("translation length past the messages") << fieldPast;
    QByteArray odd = m_qm;
    // Translations are UTF-16, so their byte length is even: "Pump" takes 8 bytes, and 7 would
    // split a character.
    cataloguePutBe32(&odd, firstMessage + 1, catalogueBe32(m_qm, firstMessage + 1) - 1);
    QTest::newRow("translation of odd length") << odd;
    QByteArray unknownField = m_qm;
    unknownField[firstMessage] = char(0x40);
    QTest::newRow("unknown message field") << unknownField;
    QByteArray noEnd = m_qm;
    // The file's last byte closes the last message. Without it the message runs into the end of
    // its section.
    noEnd[m_qm.size() - 1] = char(7);
    QTest::newRow("last message without its end") << noEnd;

    QTest::newRow("context table of no buckets") << m_qm + section(0x2f, contextTable(0, 1));
    QByteArray tooManyBuckets = contextTable(1, 1);
    // 40 buckets need 2 + 80 bytes, but the whole table has 19.
    qToBigEndian(quint16(40), reinterpret_cast<uchar *>(tooManyBuckets.data()));
    QTest::newRow("context table past its section") << m_qm + section(0x2f, tooManyBuckets);
    QTest::newRow("context chain past its section") << m_qm + section(0x2f, contextTable(1, 900));
    QByteArray chainCut = m_qm + section(0x2f, contextTable(1, 1));
    chainCut.chop(1);
    // The stored length drops from 19 to 18 along with the chopped byte, so the section still fits
    // the file and the missing end of the chain is the one defect left.
    cataloguePutBe32(&chainCut, m_qm.size() + 1, catalogueBe32(chainCut, m_qm.size() + 1) - 1);
    QTest::newRow("context chain without its end") << chainCut;
}

void tst_TranslationCatalogueValidator::damagedCataloguesAreRefused()
{
    QFETCH(QByteArray, qm);
    QString reason;
    QVERIFY(!TranslationCatalogueValidator::check(qm, &reason));
    QVERIFY(!reason.isEmpty());
}

// Any one byte flipped: refused, or loaded and looked up without a fault
// (the sanitizers would see a read outside the copy).
void tst_TranslationCatalogueValidator::everySingleFlipIsRefusedOrHarmless()
{
    int refused = 0;
    for (int at = 0; at < m_qm.size(); ++at) {
        QByteArray damaged = m_qm;
        damaged[at] = char(damaged.at(at) ^ 0x5A);
        if (!TranslationCatalogueValidator::check(damaged)) {
            ++refused;
            continue;
        }
        // Declared after `damaged`, so it is destroyed before the bytes it points into.
        QTranslator translator;
        if (!translator.load(reinterpret_cast<const uchar *>(damaged.constData()), damaged.size()))
            continue;
        for (const char *key : { "12_text", "13_text", "1_alarm", "none" }) {
            // The results do not matter here, just the reads that each lookup makes, for keys that
            // exist and one that does not.
            translator.translate("ScreenScene", key);
            translator.translate("AlarmView", key);
        }
    }
    // Guards against a validator that accepts nearly everything, with which the loop above would
    // prove little.
    QVERIFY(refused > m_qm.size() / 4);
}

QTEST_GUILESS_MAIN(tst_TranslationCatalogueValidator)
#include "tst_TranslationCatalogueValidator.moc"
