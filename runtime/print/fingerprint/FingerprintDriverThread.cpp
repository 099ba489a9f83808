/*
 * Runs a fingerprint reader on a serial port: it polls for matched fingers, enrols and deletes
 * them, and keeps their numbers per user in the PeripheralUsers table. startDriver() moves the
 * object into its own thread, so queued requests run in the event loop of run() between two turns
 * of poll() and share port, database connection and maps with it. Requests switch polling off
 * while they work and on again at the end. updateFingerprintInfo() rebuilds from the table the two
 * maps that matching, numbering and deletion rely on.
 */
#include "FingerprintDriverThread.h"

#include "DataChecker.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "RuntimeIni.h"
#include "ThreadDisposal.h"
#include "UartDriver.h"
#include "UtilsHelper.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <atomic>

namespace {

constexpr char kUnit = 0x09;
// Pause between two turns of poll() while polling is off or the link is down.
constexpr int kIdleMs = 2000;
constexpr int kEnrolLimitMs = 10000;
constexpr int kStopLimitMs = 15000;
constexpr int kCodeConnected = 16;
constexpr int kCodeConnectFail = 11;
constexpr int kCodeDataCheckOk = 13;
constexpr int kCodeDataCheckError = 14;
constexpr int kCodeCleaned = 15;
const char *const kConnection = "FingerprintReader";
// Applied by scaled(): at 50 the 10000 ms of an enrolment become 5000, at 0 the enrolment gives up
// at the first read that fails.
std::atomic<int> g_waitPercent { 100 };

// These three are written as they stand, without frame(), so they must hold their last two bytes
// already.
const QByteArray kReaderCheck = QByteArray::fromHex("0904000100016142");
const QByteArray kDataCheck = QByteArray::fromHex("090600060001a943");
const QByteArray kDeleteAll = QByteArray::fromHex("09060002ffff28f2");

int scaled(int ms)
{
    return ms * g_waitPercent.load() / 100;
}

// The code is an index into the table: 4, the default in readSettings(), gives 19200. A code
// outside 0 to 7 gives 9600.
int baudOf(int code)
{
    static const int kBauds[] = { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 };
    return code >= 0 && code < int(sizeof kBauds / sizeof *kBauds) ? kBauds[code] : 9600;
}

// Address and value are followed by the checksum, the value with its high byte first: finger 300
// goes out as 0x01 0x2C. addFingerprint() writes to address 3, deleteUserFingers() to address 2.
QByteArray registerWrite(int address, int value)
{
    QByteArray body;
    body.append(kUnit).append(char(0x06)).append(char(0)).append(char(address));
    body.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
    return FingerprintDriverThread::frame(body);
}

bool startsWith(const QByteArray &bytes, const char *hex)
{
    return bytes.startsWith(QByteArray::fromHex(hex));
}

bool execLogged(QSqlQuery &query)
{
    if (query.exec())
        return true;
    PANEL_DEBUG << query.lastError().text();
    return false;
}

} // namespace

FingerprintDriverThread::FingerprintDriverThread(int deviceKind, QObject *parent)
    : QThread(parent)
    , m_deviceKind(deviceKind)
    , m_databasePath(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.db"))
{
    // Other device kinds get no serial link. m_uart then stays null, which startDriver() and the
    // requests test before they use it.
    if (m_deviceKind == 0) {
        m_uart = std::make_unique<UartDriver>();
        readSettings();
    }
}

FingerprintDriverThread::~FingerprintDriverThread()
{
    // Every wait of the thread is bounded (a read by the link's time-out,
    // an enrolment by its give-up time): it ends soon after the stop.
    if (!stopDriver())
        ThreadDisposal::waitForEnd(this, kStopLimitMs);
}

void FingerprintDriverThread::setWaitPercent(int percent)
{
    // A negative percentage counts as 0, so no wait time turns negative.
    g_waitPercent.store(qMax(0, percent));
}

void FingerprintDriverThread::readSettings()
{
    const auto ini = RuntimeIni::open(HMIMetaInfo::projectPath());
    // A missing key takes the fallback, while a value that is no number reads as 0.
    auto number = [&ini](const char *key, const char *fallback) {
        return ini->value(QLatin1String("PrintSettings/") + QLatin1String(key), QLatin1String(fallback)).toInt();
    };
    m_portIndex = number("FingerprintUart", "0");
    // Starts from the link's present settings, so fields not set below keep their values.
    UartDriver::tagConfigInfo config = m_uart->configInfo();
    config.baudRate = baudOf(number("FingerprintUartBaudRate", "4"));
    config.dataBits = number("FingerprintUartDataBit", "1") ? 8 : 7;
    const int parity = number("FingerprintUartParity", "0");
    config.parity = parity == 1 || parity == 2 ? parity : 0;
    config.stopBits = number("FingerprintUartStopBit", "0") ? 2 : 0;
    // The mode depends on the port; for an index other than 0, 1 or 2 it stays as configInfo()
    // gave it.
    if (m_portIndex == 0)
        config.mode = number("FingerprintUartPort", "0") ? 2 : 1;
    else if (m_portIndex == 1)
        config.mode = 0;
    else if (m_portIndex == 2)
        config.mode = 1;
    // Bounds a read from a silent reader. Stopping depends on it, since m_running is looked at
    // only between reads.
    config.timeout = 1000;
    // The index counts from 0 and the port names from 1; raiseReaderAlarm() adds the same 1 for
    // its "COM" text.
    m_uart->setPortName(UartDriver::getPortName(uchar(m_portIndex + 1)));
    m_uart->config(&config);
}

quint16 FingerprintDriverThread::crc(const QByteArray &bytes)
{
    return DataChecker::crc16(bytes.constData(), uint(bytes.size()));
}

QByteArray FingerprintDriverThread::frame(const QByteArray &body)
{
    const quint16 check = crc(body);
    // Low byte first: a checksum of 0x1234 is appended as 0x34 0x12. The checks of received frames
    // put it together in the same order.
    return body + char(check & 0xFF) + char(check >> 8);
}

void FingerprintDriverThread::startDriver()
{
    if (isRunning())
        return;
    if (!m_uart) {
        PANEL_DEBUG << "fingerprint device kind" << m_deviceKind << "has no serial link: no reader thread";
        return;
    }
    // Both flags are set before start(), because the new thread may read them at once.
    m_running.store(true);
    setPolling(true);
    start();
    // Queued calls to this object run in the reader's thread from now on.
    moveToThread(this);
}

bool FingerprintDriverThread::stopDriver()
{
    // The flag comes first: it ends the loop of an enrolment and keeps poll() from starting its
    // timer again. quit() then ends the event loop. The result is false when the thread still runs
    // after the limit, and the destructor then waits on.
    m_running.store(false);
    setPolling(false);
    quit();
    return wait(kStopLimitMs);
}

void FingerprintDriverThread::run()
{
    {
        // Qt allows a connection to be used only in the thread that made it, so it is opened here
        // and the queries fetch it by name. The block drops this handle long before
        // removeDatabase().
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
        db.setDatabaseName(m_databasePath);
        if (!db.open())
            PANEL_DEBUG << "fingerprint users not readable:" << db.lastError().text();
    }
    // Fills the maps before the first turn of the poll, so that an early match already finds its
    // user.
    updateFingerprintInfo();
    QTimer poll;
    poll.setSingleShot(true);
    // Borrowed: the timer lives on this stack, and the pointer is cleared as soon as the event
    // loop has ended.
    m_poll = &poll;
    // Runs where the timer lives, this thread, whatever this object's affinity.
    connect(&poll, &QTimer::timeout, &poll, [this] { this->poll(); });
    poll.start(0);
    exec();
    m_poll = nullptr;
    m_uart->close();
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
}

// One turn of the poll: the link's state, then one match frame at most.
void FingerprintDriverThread::poll()
{
    // The one way out that leaves the timer stopped, which ends the polling.
    if (!m_running.load())
        return;
    if (!polling()) {
        m_poll->start(kIdleMs);
        return;
    }
    if (!m_uart->isOpen())
        m_uart->open();
    // Acts on a change of the link only, so an alarm is raised once per change and not on each
    // turn. After a loss checkReader() fails on the closed port, which selects the
    // connection-failed alarm.
    if (m_uart->isOpen() != m_connected) {
        m_connected = m_uart->isOpen();
        raiseReaderAlarm(checkReader() ? kCodeConnected : kCodeConnectFail);
        syncReader();
    }
    if (!m_connected) {
        m_poll->start(kIdleMs);
        return;
    }
    QByteArray match;
    readFrame(match, 7);
    // A read that timed out leaves fewer than 7 bytes. Padding with zeros keeps the indices in
    // matchedFinger() within range, and an empty read then fails the test of the first bytes.
    matchedFinger(match.leftJustified(7, '\0', true));
    // A delay of 0 returns to the event loop between two turns, which lets queued requests run.
    m_poll->start(0);
}

void FingerprintDriverThread::matchedFinger(const QByteArray &frame)
{
    // The checksum covers the first five bytes and follows them in bytes 5 and 6, low byte first.
    if (crc(frame.left(5)) != (quint8(frame.at(5)) | (quint8(frame.at(6)) << 8)) || !startsWith(frame, "090402"))
        return;
    const int raw = (quint8(frame.at(3)) << 8) | quint8(frame.at(4));
    if (raw == 0 || raw == 0x8888 || raw == 0x9999)
        return;
    // Values from 0x8000 up turn negative here and find no user, since the map holds positive
    // numbers only.
    const int number = qint16(raw);
    const auto finger = m_fingerprintUsers.constFind(number);
    if (finger == m_fingerprintUsers.constEnd() || !m_userEntries.contains(*finger))
        return;
    PANEL_DEBUG << "num:" << number << "info:" << *finger;
    emit FingerprintDriverLogon(*finger);
}

bool FingerprintDriverThread::writeFrame(const QByteArray &frame)
{
    // A frame that went out only in part counts as not sent.
    return m_uart && m_uart->isOpen() && m_uart->write(frame.constData(), frame.size()) == frame.size();
}

// False when the port is closed or a read brings nothing. The bytes received until then stay in
// the buffer, and awaitEnrolment() looks at them.
bool FingerprintDriverThread::readFrame(QByteArray &into, int length)
{
    into.clear();
    if (!m_uart || !m_uart->isOpen())
        return false;
    char buffer[16];
    while (into.size() < length) {
        // Asks for no more than is missing: with 5 of 8 bytes in hand it asks for 3, so the start
        // of a following frame is left in the port.
        const int n = m_uart->read(buffer, qMin(length - into.size(), int(sizeof buffer)));
        if (n <= 0)
            return false;
        into.append(buffer, n);
    }
    return true;
}

// Length and checksum are tested for every kind, then the content. This is more than a test: a
// match of Progress1, Progress2, Failure or DeletionAnswer also emits FingerprintRegister, so call
// it once per frame and kind.
bool FingerprintDriverThread::checkReply(const QByteArray &frame, int length, ReplyKind kind)
{
    if (length < 3 || frame.size() < length)
        return false;
    const QByteArray body = frame.left(length - 2);
    if (crc(body) != (quint8(frame.at(length - 2)) | (quint8(frame.at(length - 1)) << 8)))
        return false;
    const bool nines = length > 5 && quint8(frame.at(4)) == 0x99 && quint8(frame.at(5)) == 0x99;
    const bool zeros = length > 5 && frame.at(4) == 0 && frame.at(5) == 0;
    switch (kind) {
    case Progress1:
        // The checksum is already known to fit the body, so its two bytes serve to recognise one
        // particular answer.
        if (frame.mid(length - 2) != QByteArray::fromHex("7882"))
            return false;
        emit FingerprintRegister(RegisterMode);
        return true;
    case Progress2:
        if (frame.mid(length - 2) != QByteArray::fromHex("1942"))
            return false;
        emit FingerprintRegister(PressAgain);
        return true;
    case Enrolled:
        return startsWith(frame, "09060003");
    case Failure:
        if (nines)
            emit FingerprintRegister(EntryFail);
        return nines;
    case DeletionAnswer:
        if (zeros)
            emit FingerprintRegister(EntryFail);
        return zeros;
    case DataCheck:
        return length > 5 && frame.at(4) == 0 && frame.at(5) == 1;
    }
    return false;
}

bool FingerprintDriverThread::checkReader()
{
    QByteArray answer;
    return writeFrame(kReaderCheck) && readFrame(answer, 7) && startsWith(answer, "090402");
}

void FingerprintDriverThread::raiseReaderAlarm(int code)
{
    static const QMap<int, int> kAlarms { { kCodeConnected, 100212 }, { kCodeConnectFail, 100213 },
                                          { kCodeDataCheckOk, 100214 }, { kCodeDataCheckError, 100215 },
                                          { kCodeCleaned, 100216 } };
    // A code without an entry gives -1 and raises nothing.
    const int alarm = kAlarms.value(code, -1);
    HMIService *service = HMIService::getHMIService();
    if (alarm < 0 || !service)
        return;
    const QString port = m_deviceKind == 0 ? QStringLiteral("COM%1").arg(m_portIndex + 1) : QString();
    // Device kind 0 on port index 0 gives the argument text "__#ARG#__1##COM1"; for other kinds
    // the part after "##" is empty.
    service->handleSystemAlarm(alarm, tr("Fingerprint driver"),
                               QStringLiteral("__#ARG#__%1##%2").arg(m_deviceKind + 1).arg(port));
}

// Runs after each change of the link. Without an answer to the data check it leaves both reader
// and table alone; a bad answer only changes the alarm, and the clean-up goes on.
void FingerprintDriverThread::syncReader()
{
    QByteArray answer;
    if (!writeFrame(kDataCheck) || !readFrame(answer, 8))
        return;
    raiseReaderAlarm(checkReply(answer, 8, DataCheck) ? kCodeDataCheckOk : kCodeDataCheckError);
    QSqlQuery query(QSqlDatabase::database(QLatin1String(kConnection), false));
    if (!query.exec(QStringLiteral("select count(1) from PeripheralUsers")) || !query.next()) {
        PANEL_DEBUG << query.lastError().text();
        return;
    }
    // With no row in the table no stored finger has an owner, so the reader is told to delete them
    // all in one command.
    if (query.value(0).toInt() == 0) {
        if (writeFrame(kDeleteAll) && readFrame(answer, 8) && startsWith(answer, "090600"))
            raiseReaderAlarm(kCodeCleaned);
        return;
    }
    // Fingers of users that are gone.
    QList<int> orphans;
    if (query.exec(QStringLiteral("select userid from PeripheralUsers where userid not in (select id from users)"))) {
        // The ids are collected before the first deletion, because deleteUserFingers() changes the
        // table this query reads.
        while (query.next())
            orphans << query.value(0).toInt();
    }
    for (int userId : qAsConst(orphans))
        deleteUserFingers(userId);
    if (!orphans.isEmpty())
        raiseReaderAlarm(kCodeCleaned);
}

// Polling is on when this returns, whatever it was before. If the query fails both maps stay
// empty, and no finger logs anyone on until the next successful reload.
void FingerprintDriverThread::updateFingerprintInfo()
{
    setPolling(false);
    m_userEntries.clear();
    m_fingerprintUsers.clear();
    QSqlQuery query(QSqlDatabase::database(QLatin1String(kConnection), false));
    query.setForwardOnly(true);
    // Names only: the reader logs users on by id, their passwords stay unread.
    if (query.exec(QStringLiteral("select p.UserId, u.name, p.FingerprintIdList from PeripheralUsers p, Users u "
                                  "where u.id = p.UserId"))) {
        while (query.next()) {
            const int userId = query.value(0).toInt();
            // A user whose finger list is empty is entered too, so storeFinger() updates the
            // existing row and does not insert a second one.
            m_userEntries.insert(userId, query.value(1).toString());
            // A part that is no finger number (an empty list) names no finger:
            // taken as finger 0 it would hand out a number in use.
            const QStringList numbers = query.value(2).toString().split(QLatin1Char(','));
            for (const QString &number : numbers) {
                if (number.toInt() > 0)
                    m_fingerprintUsers.insert(number.toInt(), userId);
            }
        }
    } else {
        PANEL_DEBUG << query.lastError().text();
    }
    setPolling(true);
}

// Lowest free number, relying on keys that are sorted and start at 1 or above. With 1, 2 and 4 in
// use the third key is 4 where 3 is expected, so 3 is returned; with 1, 2 and 3 the result is 4.
int FingerprintDriverThread::newFingerNumber() const
{
    int position = 0;
    for (auto it = m_fingerprintUsers.constBegin(); it != m_fingerprintUsers.constEnd(); ++it, ++position) {
        if (it.key() != position + 1)
            return position + 1;
    }
    return m_fingerprintUsers.isEmpty() ? 1 : m_fingerprintUsers.lastKey() + 1;
}

void FingerprintDriverThread::addFingerprint(int userId)
{
    setPolling(false);
    if (!m_uart || !m_uart->isOpen()) {
        emit FingerprintRegister(ConnectError);
        setPolling(true);
        return;
    }
    const int number = newFingerNumber();
    if (!writeFrame(registerWrite(3, number))) {
        setPolling(true);
        return;
    }
    awaitEnrolment(userId, number);
    setPolling(true);
}

// The reader's answers to an enrolment, until it stored the finger, failed
// or has been silent for the give-up time.
void FingerprintDriverThread::awaitEnrolment(int userId, int number)
{
    QElapsedTimer silence;
    QByteArray answer;
    // A stop ends the loop without a signal to the editor.
    while (m_running.load()) {
        if (!readFrame(answer, 8)) {
            // An answer shorter than 8 bytes makes readFrame() fail, so the bytes it left are
            // examined here; a second byte of 0x81 or more ends the enrolment.
            if (answer.size() > 1 && quint8(answer.at(1)) >= 0x81) {
                emit FingerprintRegister(EntryFail);
                return;
            }
            // The clock starts at the first read that fails, and each complete frame that does not
            // end the enrolment resets it. The limit therefore counts silence, not the whole
            // length of an enrolment.
            if (!silence.isValid())
                silence.start();
            if (silence.elapsed() >= scaled(kEnrolLimitMs)) {
                PANEL_DEBUG << silence.elapsed() / 1000 << "s";
                emit FingerprintRegister(EntryTimeout);
                return;
            }
            continue;
        }
        // The matching call has already told the editor which step was reached.
        if (checkReply(answer, 8, Progress1) || checkReply(answer, 8, Progress2)) {
            silence.invalidate();
            continue;
        }
        if (checkReply(answer, 8, Failure))
            return;
        if (checkReply(answer, 8, Enrolled)) {
            if (storeFinger(userId, number)) {
                // Asks up to six times, with a pause before each, whether the reader answers
                // again. Success is reported after the last try in either case, as the finger is
                // already stored.
                for (int i = 0; i < 6; ++i) {
                    UtilsHelper::sleep(scaled(1000));
                    if (checkReader())
                        break;
                }
                emit FingerprintRegister(EntrySuccess);
            }
            // Brings the new number into the maps, so the next enrolment does not get it again.
            updateFingerprintInfo();
            return;
        }
        silence.invalidate();
    }
}

bool FingerprintDriverThread::storeFinger(int userId, int number)
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(kConnection), false));
    // A user without an entry gets a new row. Otherwise the whole list is written anew from the
    // map: fingers 2 and 5 plus a new 3 become "2,5,3".
    if (!m_userEntries.contains(userId)) {
        query.prepare(QStringLiteral("insert into PeripheralUsers(FingerprintIdList,UserId) values (?,?)"));
        query.addBindValue(QString::number(number));
    } else {
        QStringList numbers;
        for (auto it = m_fingerprintUsers.constBegin(); it != m_fingerprintUsers.constEnd(); ++it) {
            if (it.value() == userId)
                numbers << QString::number(it.key());
        }
        numbers << QString::number(number);
        query.prepare(QStringLiteral("update PeripheralUsers set FingerprintIdList=? where UserId=?"));
        query.addBindValue(numbers.join(QLatin1Char(',')));
    }
    // Both statements take the list first and the user id second, so this one call completes
    // either.
    query.addBindValue(userId);
    return execLogged(query);
}

// Deletes the user's fingers in the reader, then the user's row; false
// when the reader refused one.
bool FingerprintDriverThread::deleteUserFingers(int userId)
{
    bool failed = false;
    // A copy of the numbers, so the loop may remove entries from the map.
    const QList<int> numbers = m_fingerprintUsers.keys(userId);
    for (int number : numbers) {
        QByteArray answer;
        if (!writeFrame(registerWrite(2, number)) || !readFrame(answer, 8))
            continue;
        if (startsWith(answer, "090600")) {
            m_fingerprintUsers.remove(number);
            continue;
        }
        failed = true;
        if (!checkReply(answer, 8, DeletionAnswer))
            emit FingerprintRegister(DeleteFail);
    }
    // The row stays after a refusal, so the refused number remains listed and newFingerNumber()
    // does not give it to somebody else.
    if (failed)
        return false;
    QSqlQuery query(QSqlDatabase::database(QLatin1String(kConnection), false));
    query.prepare(QStringLiteral("delete from PeripheralUsers where userid=?"));
    query.addBindValue(userId);
    execLogged(query);
    return true;
}

void FingerprintDriverThread::deleteFingerprint(int userId)
{
    setPolling(false);
    if (!m_uart || !m_uart->isOpen()) {
        emit FingerprintRegister(ConnectError);
        setPolling(true);
        return;
    }
    // Tests for fingers of any user, not just of this one.
    if (m_fingerprintUsers.isEmpty()) {
        emit FingerprintRegister(NoDataToDelete);
        updateFingerprintInfo();
        setPolling(true);
        return;
    }
    emit FingerprintRegister(deleteUserFingers(userId) ? DeleteSuccess : DeleteFail);
    // Reloads after a failure too: some numbers may have left the map while the row still lists
    // them.
    updateFingerprintInfo();
    setPolling(true);
}
