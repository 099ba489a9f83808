/*
 * Checks bounds, clamping, write protection, change notices and concurrent access of a register
 * store with three areas: bits in area 0 and 16-bit words in areas 1 and 2. The two table-driven
 * tests pair a `_data` function with a test body that runs once per row on a fresh RegisterMemory.
 * The store's calls take the address by reference and may rewrite its position and count, so tests
 * compare those fields after the call and build a new address before the next one. The last test
 * runs two writer threads against a reader, which must see whole 64-bit values.
 */
#include "RegisterMemory.h"

#include <QtTest/QtTest>

#include <atomic>
#include <cstring>
#include <thread>

// QTest carries column values in QVariant, so addColumn and QFETCH need this type declared as a
// meta type, at global scope and ahead of their first use.
Q_DECLARE_METATYPE(RegAddr)

namespace {

// A bit of -1 means no single bit is picked: the address then covers `count` words, or `count`
// bits in area 0. The offset is given only together with `indexed`.
RegAddr makeAddr(int area, int address, int bit, int count, bool indexed = false, int offset = 0)
{
    RegAddr a;
    a.area = area;
    a.address = address;
    a.bit = bit;
    a.count = count;
    a.indexed = indexed;
    a.indexOffset = offset;
    return a;
}

struct Change
{
    int area;
    int address;
    int count;
};

// `user` must be the QVector<Change> that was passed to installCallback, since the cast is
// unchecked.
void recordChange(int area, int address, int count, void *user)
{
    static_cast<QVector<Change> *>(user)->append({ area, address, count });
}

} // namespace

class RegisterMemoryTest : public QObject
{
    Q_OBJECT
private slots:
    void write_data();
    void write();
    void read_data();
    void read();
    void bitsRoundTrip();
    void bitOfWord();
    void notifiesOnlyChanges();
    void retainedLoad();
    void wideValuesNeverTear();
};

// `result` is the number of bytes the write returns, or -1 when refused. `address` and `count` are
// what the caller's address must hold afterwards; the refused rows expect the count unchanged.
void RegisterMemoryTest::write_data()
{
    QTest::addColumn<RegAddr>("addr");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("system");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("count");

    QTest::newRow("system word refused") << makeAddr(1, 9000, -1, 1) << 2 << false << -1 << 9000 << 1;
    QTest::newRow("system word as system write") << makeAddr(1, 9000, -1, 1) << 2 << true << 2 << 9000 << 1;
    // Words 8999 and 9000 are covered, and one protected word is enough to refuse the whole write.
    QTest::newRow("start before system range overlaps") << makeAddr(1, 8999, -1, 2) << 4 << false << -1 << 8999 << 2;
    QTest::newRow("ends just before system range") << makeAddr(1, 8998, -1, 2) << 4 << false << 4 << 8998 << 2;
    QTest::newRow("last word of second range") << makeAddr(1, 10059, -1, 1) << 2 << false << -1 << 10059 << 1;
    QTest::newRow("after second range") << makeAddr(1, 10060, -1, 1) << 2 << false << 2 << 10060 << 1;
    QTest::newRow("bit of system word refused") << makeAddr(1, 9499, 3, 1) << 1 << false << -1 << 9499 << 1;
    QTest::newRow("retained area not protected") << makeAddr(2, 9000, -1, 1) << 2 << false << 2 << 9000 << 1;
    QTest::newRow("negative address refused") << makeAddr(2, -5, -1, 1) << 2 << false << -1 << -5 << 1;
    QTest::newRow("address past area refused") << makeAddr(1, 131072, -1, 1) << 2 << false << -1 << 131072 << 1;
    QTest::newRow("negative bit address refused") << makeAddr(0, -1, -1, 8) << 1 << false << -1 << -1 << 8;
    // Word 131071 is the last one, so 5 words shrink to 1 and only 2 of the 10 bytes are used.
    QTest::newRow("count cut at area end") << makeAddr(1, 131071, -1, 5) << 10 << false << 2 << 131071 << 1;
    // Three bytes fill one word and half of the next: the count is rounded up to 2 words while the
    // result stays at 3 bytes.
    QTest::newRow("truncated write returns bytes written") << makeAddr(1, 100, -1, 4) << 3 << false << 3 << 100 << 2;
    QTest::newRow("bit memory cut at end") << makeAddr(0, 11995, -1, 10) << 2 << false << 1 << 11995 << 5;
    // One call moves at most 255 bytes of bit memory, and 255 * 8 = 2040 bits.
    QTest::newRow("bit memory span limit") << makeAddr(0, 0, -1, 12000) << 1500 << false << 255 << 0 << 2040;
    // 20 - 50 = -30 becomes 0. Only indexed addresses are clamped; a plain negative address is
    // refused.
    QTest::newRow("indexed below zero clamps") << makeAddr(1, 20, -1, 1, true, -50) << 2 << false << 2 << 0 << 1;
    // 131000 + 1000 = 132000 is past the end and lands on 131070, one below the last word.
    QTest::newRow("indexed past end clamps") << makeAddr(1, 131000, -1, 1, true, 1000) << 2 << false << 2 << 131070 << 1;
    // Protection is judged on the address after indexing: 8000 + 1000 = 9000.
    QTest::newRow("indexed into system range refused") << makeAddr(1, 8000, -1, 1, true, 1000) << 2 << false << -1 << 9000 << 1;
    QTest::newRow("bit of word in bit memory refused") << makeAddr(0, 10, 3, 1) << 1 << false << -1 << 10 << 1;
    QTest::newRow("bit above 15 refused") << makeAddr(1, 10, 16, 1) << 1 << false << -1 << 10 << 1;
    QTest::newRow("unknown area refused") << makeAddr(3, 0, -1, 1) << 2 << false << -1 << 0 << 1;
    QTest::newRow("negative byte count refused") << makeAddr(1, 0, -1, 1) << -2 << false << -1 << 0 << 1;
}

void RegisterMemoryTest::write()
{
    QFETCH(RegAddr, addr);
    QFETCH(int, bytes);
    QFETCH(bool, system);
    RegisterMemory memory;
    // qMax keeps the buffer size valid for the row with -2 bytes.
    QByteArray data(qMax(bytes, 0) + 16, '\x5a'); // guard bytes past `bytes` must never be read
    QTEST(memory.writeRegisters(addr, data.constData(), bytes, system), "result");
    QTEST(addr.address, "address");
    QTEST(addr.count, "count");
}

void RegisterMemoryTest::read_data()
{
    QTest::addColumn<RegAddr>("addr");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("count");

    // Reading a bit of a word turns the address into a bit number: 10 * 16 + 3 = 163.
    QTest::newRow("bit 3 of word 10") << makeAddr(1, 10, 3, 1) << 4 << 1 << 163 << 1;
    QTest::newRow("bit read in bit memory refused") << makeAddr(0, 10, 0, 1) << 4 << -1 << 10 << 1;
    QTest::newRow("negative address refused") << makeAddr(2, -5, -1, 1) << 2 << -1 << -5 << 1;
    QTest::newRow("address past area refused") << makeAddr(0, 12000, -1, 1) << 1 << -1 << 12000 << 1;
    // The 4-byte buffer has room for two words, so the count drops from 10 to 2.
    QTest::newRow("count cut by buffer") << makeAddr(1, 0, -1, 10) << 4 << 4 << 0 << 2;
    QTest::newRow("count cut at area end") << makeAddr(2, 131070, -1, 10) << 20 << 4 << 131070 << 2;
    QTest::newRow("bits cut at end") << makeAddr(0, 11995, -1, 10) << 4 << 1 << 11995 << 5;
    QTest::newRow("indexed clamps to zero") << makeAddr(1, 20, -1, 1, true, -50) << 2 << 2 << 0 << 1;
    QTest::newRow("system range readable") << makeAddr(1, 9000, -1, 7) << 14 << 14 << 9000 << 7;
}

void RegisterMemoryTest::read()
{
    QFETCH(RegAddr, addr);
    QFETCH(int, bytes);
    RegisterMemory memory;
    RegAddr w = makeAddr(1, 10, -1, 1);
    // 0x0008 has only bit 3 set, the bit that the first row reads.
    const quint16 word10 = 0x0008;
    QCOMPARE(memory.writeRegisters(w, &word10, 2, false), 2);
    // Filling with 0xff proves that a bit read sets the entire output byte to 1, not just its
    // lowest bit.
    QByteArray out(bytes, '\xff');
    QTEST(memory.readRegisters(addr, out.data(), bytes), "result");
    QTEST(addr.address, "address");
    QTEST(addr.count, "count");
    if (addr.bit >= 0 && addr.area == 1)
        QCOMPARE(out.at(0), char(1));
}

void RegisterMemoryTest::bitsRoundTrip()
{
    RegisterMemory memory;
    // Bits 13 to 23: the start is not a multiple of 8, so the copy has to shift bits. The last
    // three travel in the low bits of the second byte.
    RegAddr w = makeAddr(0, 13, -1, 11);
    const quint8 in[2] = { 0xA5, 0x05 }; // 11 bits: 1010 0101 101
    QCOMPARE(memory.writeRegisters(w, in, 2, false), 2);
    RegAddr r = makeAddr(0, 13, -1, 11);
    quint8 out[2] = { 0xff, 0xff };
    QCOMPARE(memory.readRegisters(r, out, 2), 2);
    QCOMPARE(out[0], quint8(0xA5));
    QCOMPARE(out[1], quint8(0x05)); // bits past the count read as 0
    RegAddr before = makeAddr(0, 12, -1, 1);
    quint8 one = 0xff;
    QCOMPARE(memory.readRegisters(before, &one, 1), 1);
    QCOMPARE(one, quint8(0)); // neighbours untouched
}

void RegisterMemoryTest::bitOfWord()
{
    RegisterMemory memory;
    const quint8 on = 1, off = 0;
    RegAddr a = makeAddr(2, 40, 15, 1);
    // One source byte is given, yet 2 is returned, because a bit write counts the whole word it
    // changes.
    QCOMPARE(memory.writeRegisters(a, &on, 1, false), 2);
    RegAddr r = makeAddr(2, 40, -1, 1);
    quint16 word = 0;
    QCOMPARE(memory.readRegisters(r, &word, 2), 2);
    QCOMPARE(word, quint16(0x8000));
    a = makeAddr(2, 40, 15, 1);
    QCOMPARE(memory.writeRegisters(a, &off, 1, false), 2);
    r = makeAddr(2, 40, -1, 1);
    QCOMPARE(memory.readRegisters(r, &word, 2), 2);
    QCOMPARE(word, quint16(0));
}

void RegisterMemoryTest::notifiesOnlyChanges()
{
    RegisterMemory memory;
    QVector<Change> changes;
    memory.installCallback(&recordChange, &changes);
    const quint16 words[3] = { 1, 2, 3 };
    RegAddr a = makeAddr(1, 500, -1, 3);
    QCOMPARE(memory.writeRegisters(a, words, 6, false), 6);
    // Three changed words give one notice for the run, not one per word.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0].area, 1);
    QCOMPARE(changes[0].address, 500);
    QCOMPARE(changes[0].count, 3);
    a = makeAddr(1, 500, -1, 3);
    QCOMPARE(memory.writeRegisters(a, words, 6, false), 6);
    QCOMPARE(changes.size(), 1); // same values: no notice
    a = makeAddr(1, 9000, -1, 1);
    QCOMPARE(memory.writeRegisters(a, words, 2, false), -1);
    QCOMPARE(changes.size(), 1); // refused: no notice
    const quint8 on = 1;
    a = makeAddr(1, 7, 2, 1);
    QCOMPARE(memory.writeRegisters(a, &on, 1, false), 2);
    QCOMPARE(changes.size(), 2);
    // A bit write is reported by its word, 7, not by the bit number 7 * 16 + 2 = 114.
    QCOMPARE(changes[1].address, 7);
    QCOMPARE(changes[1].count, 1);
}

void RegisterMemoryTest::retainedLoad()
{
    RegisterMemory memory;
    QByteArray image(RegisterMemory::WordBytes + 100, '\x11'); // longer than the area: cut
    // The low byte comes first in the image: 0x34, 0x12 is read back as 0x1234.
    image[0] = '\x34';
    image[1] = '\x12';
    memory.loadRetained(image);
    RegAddr r = makeAddr(2, 0, -1, 1);
    quint16 word = 0;
    QCOMPARE(memory.readRegisters(r, &word, 2), 2);
    QCOMPARE(word, quint16(0x1234));
    QCOMPARE(memory.retainedBytes().size(), RegisterMemory::WordBytes);
}

// Two writers store 64-bit patterns at the same place while a reader checks
// that it only ever sees one of them whole.
void RegisterMemoryTest::wideValuesNeverTear()
{
    RegisterMemory memory;
    std::atomic<bool> stop{ false };
    auto writer = [&](quint64 pattern) {
        while (!stop.load()) {
            RegAddr a = makeAddr(1, 2000, -1, 4);
            memory.writeRegisters(a, &pattern, 8, false);
        }
    };
    // Zero is also what fresh memory holds, so a read that comes before the first write still
    // counts as whole.
    std::thread a(writer, Q_UINT64_C(0));
    std::thread b(writer, ~Q_UINT64_C(0));
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        RegAddr r = makeAddr(1, 2000, -1, 4);
        // 1 matches neither pattern, so a read that leaves `v` alone is counted as torn.
        quint64 v = 1;
        memory.readRegisters(r, &v, 8);
        if (v != 0 && v != ~Q_UINT64_C(0))
            ++torn;
    }
    // The writers loop until this is set; joining first would wait forever.
    stop.store(true);
    a.join();
    b.join();
    // Compared only after both joins: a failing QCOMPARE returns at once, and destroying a
    // joinable std::thread ends the program.
    QCOMPARE(torn, 0);
}

QTEST_GUILESS_MAIN(RegisterMemoryTest)
#include "RegisterMemoryTest.moc"
