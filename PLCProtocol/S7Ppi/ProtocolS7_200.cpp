#include "ProtocolS7_200.h"

#include "AbstractCmd.h"

#include <QElapsedTimer>

#include <algorithm>

using UDRuntime::Error;

ProtocolS7_200::ProtocolS7_200(int id)
    : ProtocolPpiBase(id, false)
{
}

int ProtocolS7_200::protocolId() const
{
    return 20;
}

bool ProtocolS7_200::waitForAck()
{
    // Bounded by the time-out and by the bytes looked at: a chattering line ends the wait too.
    QElapsedTimer timer;
    timer.start();
    for (int seen = 0; seen < MaxScan && timer.elapsed() < std::max<int>(m_timeout, 1); ++seen) {
        const int byte = readByte();
        if (byte < 0)
            return false;
        if (byte == Ack)
            return true;
    }
    return false;
}

bool ProtocolS7_200::transaction(UDRuntime::AbstractCmd *frame)
{
    if (m_responseDelay < MinResponseDelay)
        setProperty("responseDelay", int(MinResponseDelay));
    changeStationNum(frame, static_cast<unsigned char>(m_stationNum & 0xFF));
    Error error;
    Outcome outcome = Outcome::Stop;
    int code = 0;
    bool usedUp = false;
    for (int attempts = 0; isRuning();) {
        if (attempts > m_resendCounts) {
            usedUp = true;
            break;
        }
        if (!sendJob(frame)) {
            error = Error(1, Error::NotSent);
            outcome = Outcome::Stop;
            break;
        }
        pause(std::max<int>(m_responseDelay, AckWaitMs));
        if (!waitForAck()) {
            error = Error(1, Error::NoAnswer);
            ++attempts;
            continue;
        }
        pause(m_responseDelay);
        pause(PollGapMs);
        if (!sendPoll()) {
            error = Error(1, Error::NotSent);
            outcome = Outcome::Stop;
            break;
        }
        pause(m_responseDelay);
        const int len = recvAnswer(frame, answerBuffer(), AnswerBufferSize);
        if (len <= 0) {
            error = Error(1, Error::NoAnswer);
            ++attempts;
            continue;
        }
        outcome = judge(frame, len, error, code);
        if (outcome == Outcome::Retry) {
            // A bit write continues as the write of the merged word.
            attempts = error.isOk() ? 0 : attempts + 1;
            continue;
        }
        break;
    }
    return finish(frame, usedUp, outcome, error, code);
}
