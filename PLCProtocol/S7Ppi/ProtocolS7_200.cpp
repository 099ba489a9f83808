/*
 * Supplies the S7-200's steps of a PPI exchange: settle delay and station, wait for 0xE5, then
 * poll once for the answer.
 */
#include "ProtocolS7_200.h"

#include <QElapsedTimer>

#include <algorithm>

ProtocolS7_200::ProtocolS7_200(int id)
    : ProtocolPpiBase(id, false)
{
}

int ProtocolS7_200::protocolId() const
{
    return 20;
}

void ProtocolS7_200::prepareTransaction(UDRuntime::AbstractCmd *frame)
{
    if (m_responseDelay < MinResponseDelay)
        setProperty("responseDelay", int(MinResponseDelay));
    changeStationNum(frame, static_cast<unsigned char>(m_stationNum & 0xFF));
}

bool ProtocolS7_200::waitForAck()
{
    pause(std::max<int>(m_responseDelay, AckWaitMs));
    // Bounded by the time-out and by the bytes looked at: a chattering line ends the wait too.
    QElapsedTimer timer;
    timer.start();
    // Stray bytes are skipped until 0xE5, but one silent read ends the wait; a time-out of 0
    // counts as 1 ms.
    for (int seen = 0; seen < MaxScan && timer.elapsed() < std::max<int>(m_timeout, 1); ++seen) {
        const int byte = readByte();
        if (byte < 0)
            return false;
        if (byte == Ack)
            return true;
    }
    return false;
}

int ProtocolS7_200::pollForAnswer(UDRuntime::AbstractCmd *frame)
{
    if (!sendPoll())
        return -1;
    pause(m_responseDelay);
    // A failed reception becomes 0, since -1 is kept for a poll that could not be sent.
    return std::max(recvAnswer(frame, answerBuffer(), AnswerBufferSize), 0);
}
