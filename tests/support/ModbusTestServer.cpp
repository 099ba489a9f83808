/*
 * Runs a Modbus slave as a child process and controls it with single lines of text. Each public
 * start builds a command line and hands it to start(), which drops an earlier server and waits for
 * the new one to report "ready"; for TCP the port is then read out of that line. From there on a
 * call sends one line and checks that the answer begins with "ok". A start that fails, or a line
 * that gets another answer through expectOk() or getWords(), leaves its reason in m_error.
 */
#include "ModbusTestServer.h"

ModbusTestServer::ModbusTestServer() = default;

ModbusTestServer::~ModbusTestServer() = default;

QString ModbusTestServer::areaName(Area area)
{
    switch (area) {
    case Coils:
        return QStringLiteral("co");
    case DiscreteInputs:
        return QStringLiteral("di");
    case HoldingRegisters:
        return QStringLiteral("hr");
    // Input registers share the final return, so an area added to the enum would also be sent as
    // "ir" until it gets a case of its own.
    case InputRegisters:
        break;
    }
    return QStringLiteral("ir");
}

// Holding registers 10 and 11 set to 1 and 2 give "hr:10=1,2". The values are joined by commas
// here, but by spaces in the "set" line of setValues().
QString ModbusTestServer::preset(Area area, int address, const QVector<quint16>& values)
{
    QStringList numbers;
    numbers.reserve(values.size());
    for (const quint16 v : values)
        numbers << QString::number(v);
    return QStringLiteral("%1:%2=%3").arg(areaName(area)).arg(address).arg(numbers.join(QLatin1Char(',')));
}

bool ModbusTestServer::startRtu(const QString& tty, int baud, char parity, int slave, const QStringList& presets)
{
    QStringList args{QStringLiteral("--rtu"), tty, QStringLiteral("--baud"), QString::number(baud),
                     QStringLiteral("--parity"), QString(QLatin1Char(parity)), QStringLiteral("--slave"),
                     QString::number(slave)};
    for (const QString& p : presets)
        args << QStringLiteral("--set") << p;
    return start(PeerProcess::testProgram(QStringLiteral("modbus_test_server")), args);
}

bool ModbusTestServer::startTcp(int slave, const QStringList& presets)
{
    // Port 0 leaves the choice of a free port to the server, so takeTcpPort() has to follow to
    // learn which one it got.
    QStringList args{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slave"), QString::number(slave)};
    for (const QString& p : presets)
        args << QStringLiteral("--set") << p;
    return start(PeerProcess::testProgram(QStringLiteral("modbus_test_server")), args) && takeTcpPort();
}

bool ModbusTestServer::startPymodbus(Framing framing, const QString& tty, const QStringList& options)
{
    QStringList args{PeerProcess::testProgram(QStringLiteral("pymodbus_test_server.py"))};
    switch (framing) {
    case Rtu:
        args << QStringLiteral("--rtu") << tty;
        break;
    case Ascii:
        args << QStringLiteral("--ascii") << tty;
        break;
    case Tcp:
        args << QStringLiteral("--tcp") << QStringLiteral("0");
        break;
    }
    args << options;
    // The interpreter and pymodbus take a while to load on a busy machine.
    if (!start(QStringLiteral("/usr/bin/python3"), args, 20000))
        return false;
    return framing != Tcp || takeTcpPort();
}

bool ModbusTestServer::takeTcpPort()
{
    // "ready tcp 127.0.0.1 PORT"
    bool ok = false;
    m_tcpPort = quint16(m_peer->readyLine().section(QLatin1Char(' '), 3, 3).toUInt(&ok));
    if (!ok || m_tcpPort == 0) {
        // The text is built before stop(), which destroys the peer that holds the ready line.
        m_error = QStringLiteral("no port in \"%1\"").arg(m_peer->readyLine());
        stop();
        return false;
    }
    return true;
}

bool ModbusTestServer::start(const QString& program, const QStringList& arguments, int timeoutMs)
{
    // Also sets the port back to 0, so after a start on a tty tcpPort() does not show the port of
    // an earlier TCP server.
    stop();
    m_peer.reset(new PeerProcess(program, arguments));
    if (m_peer->start(QStringLiteral("ready"), timeoutMs)) {
        m_error.clear();
        return true;
    }
    // Copied first, since reset() destroys the peer and its error text.
    m_error = m_peer->errorString();
    m_peer.reset();
    return false;
}

void ModbusTestServer::stop()
{
    m_peer.reset();
    m_tcpPort = 0;
}

bool ModbusTestServer::isRunning() const
{
    return m_peer && m_peer->isRunning();
}

bool ModbusTestServer::expectOk(const QString& line)
{
    if (!m_peer) {
        m_error = QStringLiteral("server not started");
        return false;
    }
    const QString answer = m_peer->request(line);
    if (answer.startsWith(QLatin1String("ok")))
        return true;
    // A null answer means that no reply came, so the peer's error tells why; otherwise the
    // server's own reply is the reason.
    m_error = answer.isNull() ? m_peer->errorString() : answer;
    return false;
}

bool ModbusTestServer::mute()
{
    return expectOk(QStringLiteral("mute"));
}

bool ModbusTestServer::unmute()
{
    return expectOk(QStringLiteral("unmute"));
}

bool ModbusTestServer::refuseWrites(bool refuse)
{
    return expectOk(refuse ? QStringLiteral("writes refuse") : QStringLiteral("writes accept"));
}

QStringList ModbusTestServer::getWords(const QString& area, int address, int count)
{
    if (!m_peer) {
        m_error = QStringLiteral("server not started");
        return {};
    }
    const QString answer = m_peer->request(QStringLiteral("get %1 %2 %3").arg(area).arg(address).arg(count));
    QStringList words = answer.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The answer has to hold "ok" and exactly `count` numbers: for a count of 3, "ok 1 0 1" splits
    // into 4 words and passes. A shorter or longer answer is refused whole, so callers never get
    // part of a range.
    if (words.size() != count + 1 || words.first() != QLatin1String("ok")) {
        m_error = answer.isNull() ? m_peer->errorString() : answer;
        return {};
    }
    words.removeFirst();
    return words;
}

QVector<quint16> ModbusTestServer::values(Area area, int address, int count)
{
    QVector<quint16> out;
    for (const QString& word : getWords(areaName(area), address, count))
        out << quint16(word.toUInt());
    return out;
}

QVector<quint32> ModbusTestServer::counters(int first, int count)
{
    QVector<quint32> out;
    // Counters have the area word "ct", which is not in the Area enum, so values() cannot reach
    // them.
    for (const QString& word : getWords(QStringLiteral("ct"), first, count))
        out << quint32(word.toULong());
    return out;
}

bool ModbusTestServer::setCounters(int first, const QVector<quint32>& values)
{
    QStringList numbers;
    for (const quint32 v : values)
        numbers << QString::number(v);
    // Counters 200 and 201 set to 5 and 6 are sent as "set ct 200 5 6".
    return expectOk(QStringLiteral("set ct %1 %2").arg(first).arg(numbers.join(QLatin1Char(' '))));
}

bool ModbusTestServer::setValues(Area area, int address, const QVector<quint16>& values)
{
    QStringList numbers;
    numbers.reserve(values.size());
    for (const quint16 v : values)
        numbers << QString::number(v);
    return expectOk(QStringLiteral("set %1 %2 %3").arg(areaName(area)).arg(address).arg(numbers.join(QLatin1Char(' '))));
}

bool ModbusTestServer::stats(Stats* out)
{
    if (!m_peer)
        return false;
    // "ok requests N answered A dropped D"
    const QStringList words = m_peer->request(QStringLiteral("stats")).split(QLatin1Char(' '));
    // Names and numbers alternate after "ok": "ok requests 12 answered 10 dropped 2" has 7 words,
    // with the numbers at 2, 4 and 6. With any other shape `out` stays as it was.
    if (words.size() != 7 || words.first() != QLatin1String("ok"))
        return false;
    out->requests = words.at(2).toULongLong();
    out->answered = words.at(4).toULongLong();
    out->dropped = words.at(6).toULongLong();
    return true;
}
