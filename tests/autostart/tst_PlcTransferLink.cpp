#include "PlcTransferLink.h"
#include "TestTimeScale.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A frame of the transfer form: a little-endian length word of the whole.
QByteArray frame(const QByteArray &body)
{
    QByteArray bytes(2, '\0');
    bytes += body;
    bytes[0] = char(bytes.size() & 0xFF);
    bytes[1] = char(bytes.size() >> 8);
    return bytes;
}

int lengthWord(const uchar *header, int limit)
{
    const int total = header[0] | (header[1] << 8);
    return total >= 3 && total <= limit ? total : -1;
}

struct Piece
{
    int pauseMs;
    QByteArray bytes;
};

// A peer on loopback: takes one request, then answers with its pieces, each
// after its pause, and closes (or stays until the test ends).
class ScriptedPeer
{
public:
    ScriptedPeer(std::vector<Piece> pieces, bool closeAtEnd) : m_pieces(std::move(pieces)), m_closeAtEnd(closeAtEnd)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedPeer()
    {
        finish();
        ::close(m_listener);
        if (m_link >= 0)
            ::close(m_link);
    }
    quint16 port() const { return m_port; }
    // The request it took, once its script has run.
    QByteArray request()
    {
        finish();
        return m_request;
    }

private:
    void finish()
    {
        if (!m_thread.joinable())
            return;
        // A peer never reached stops waiting for its link.
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
    }

    void serve()
    {
        m_link = ::accept(m_listener, nullptr, nullptr);
        if (m_link < 0)
            return;
        char buffer[256];
        const ssize_t n = ::recv(m_link, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        m_request = QByteArray(buffer, int(n));
        for (const Piece &piece : m_pieces) {
            std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseMs));
            ::send(m_link, piece.bytes.constData(), size_t(piece.bytes.size()), MSG_NOSIGNAL);
        }
        if (m_closeAtEnd)
            ::shutdown(m_link, SHUT_WR);
    }

    std::vector<Piece> m_pieces;
    const bool m_closeAtEnd;
    int m_listener = -1;
    int m_link = -1;
    quint16 m_port = 0;
    QByteArray m_request;
    std::thread m_thread;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Piece>)

class tst_PlcTransferLink : public QObject
{
    Q_OBJECT

private slots:
    void readsFramesByLength_data();
    void readsFramesByLength();
    void wholeReplyWithinOneTimeOut();
    void refusedPeer();
};

void tst_PlcTransferLink::readsFramesByLength_data()
{
    QTest::addColumn<std::vector<Piece>>("pieces");
    QTest::addColumn<bool>("closeAtEnd");
    // What each read gives: a frame, -1 (none in time, refused) or -2 (link gone).
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<int>>("results");

    const QByteArray a = frame("first answer");
    const QByteArray b = frame(QByteArray(900, 'b'));
    QTest::newRow("one reply") << std::vector<Piece> { { 0, a } } << false << QList<QByteArray> { a }
                               << QList<int> { a.size() };
    // Both come in one segment: the second is held, not lost or merged.
    QTest::newRow("two replies in one piece") << std::vector<Piece> { { 0, a + b } } << false
                                              << QList<QByteArray> { a, b } << QList<int> { a.size(), b.size() };
    // The length word itself split, the body in two more pieces.
    QTest::newRow("reply in three pieces")
        << std::vector<Piece> { { 0, b.left(1) }, { 30, b.mid(1, 400) }, { 30, b.mid(401) } } << false
        << QList<QByteArray> { b } << QList<int> { b.size() };
    // A frame and the start of the next: the next waits for its rest.
    QTest::newRow("reply and a half") << std::vector<Piece> { { 0, a + b.left(5) }, { 30, b.mid(5) } } << false
                                      << QList<QByteArray> { a, b } << QList<int> { a.size(), b.size() };
    QTest::newRow("length above the bound") << std::vector<Piece> { { 0, frame(QByteArray(1100, 'x')) } } << false
                                            << QList<QByteArray> { QByteArray() } << QList<int> { -1 };
    QTest::newRow("silence") << std::vector<Piece> {} << false << QList<QByteArray> { QByteArray() }
                             << QList<int> { -1 };
    // Cut off half way: what came is no reply, and the link is gone.
    QTest::newRow("peer closes in a reply") << std::vector<Piece> { { 0, b.left(100) } } << true
                                            << QList<QByteArray> { QByteArray() } << QList<int> { -2 };
    QTest::newRow("peer closes after a reply") << std::vector<Piece> { { 0, a } } << true
                                               << QList<QByteArray> { a, QByteArray() } << QList<int> { a.size(), -2 };
}

void tst_PlcTransferLink::readsFramesByLength()
{
    QFETCH(std::vector<Piece>, pieces);
    QFETCH(bool, closeAtEnd);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<int>, results);

    ScriptedPeer peer(pieces, closeAtEnd);
    PlcTransferLink link;
    link.config(peer.port(), "127.0.0.1", scaledMs(3000), scaledMs(1500));
    QVERIFY(link.open());
    const QByteArray request = frame("request");
    QCOMPARE(link.write(request.constData(), request.size()), request.size());
    for (int i = 0; i < results.size(); ++i) {
        uchar out[1024];
        const int got = link.readFrame(out, sizeof out, 2, lengthWord, 1024);
        QCOMPARE(got, results.at(i));
        if (got > 0)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), got), frames.at(i));
        // A failed read leaves nothing for the next.
        if (got < 0)
            QCOMPARE(link.pending(), 0);
    }
    QCOMPARE(link.isOpen(), results.last() != -2);
    QCOMPARE(peer.request(), request);
}

void tst_PlcTransferLink::wholeReplyWithinOneTimeOut()
{
    // Each piece comes within the read time-out, the whole reply does not.
    const int readMs = scaledMs(400);
    const QByteArray b = frame(QByteArray(300, 'b'));
    ScriptedPeer peer({ { 0, b.left(2) }, { readMs * 3 / 4, b.mid(2, 10) }, { readMs * 3 / 4, b.mid(12) } }, false);
    PlcTransferLink link;
    link.config(peer.port(), "127.0.0.1", scaledMs(3000), readMs);
    QVERIFY(link.open());
    QCOMPARE(link.write("\x03\x00x", 3), 3);
    QElapsedTimer clock;
    clock.start();
    uchar out[512];
    QCOMPARE(link.readFrame(out, sizeof out, 2, lengthWord, 512), -1);
    // A coarse timer may end a wait a little early.
    QVERIFY2(clock.elapsed() >= readMs * 95 / 100, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(link.isOpen());
}

void tst_PlcTransferLink::refusedPeer()
{
    // A port nobody listens on: refused at once, no link left open.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    PlcTransferLink link;
    link.config(ntohs(address.sin_port), "127.0.0.1", scaledMs(3000), 300);
    QVERIFY(!link.open());
    QVERIFY(!link.isOpen());
    QCOMPARE(link.write("x", 1), -1);
    link.config(12939, "1..2.3", 300, 300);
    QVERIFY(!link.open());
}

QTEST_GUILESS_MAIN(tst_PlcTransferLink)
#include "tst_PlcTransferLink.moc"
