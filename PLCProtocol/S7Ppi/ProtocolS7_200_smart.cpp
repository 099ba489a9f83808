#include "ProtocolS7_200_smart.h"

#include "AbstractCmd.h"

using UDRuntime::Error;

ProtocolS7_200_smart::ProtocolS7_200_smart(int id)
    : ProtocolPpiBase(id, true)
{
}

int ProtocolS7_200_smart::protocolId() const
{
    return 49;
}

bool ProtocolS7_200_smart::waitForAck()
{
    for (int i = 0; i < AckTries; ++i) {
        pause(2);
        if (readByte() >= 0)
            return true;
    }
    return false;
}

int ProtocolS7_200_smart::pollForAnswer(UDRuntime::AbstractCmd *frame)
{
    int len = 0;
    for (int i = 0; i < Polls && len <= 0; ++i) {
        if (!sendPoll())
            return -1;
        pause(m_responseDelay);
        len = recvAnswer(frame, answerBuffer(), AnswerBufferSize);
    }
    if (len > 0)
        return len;
    // Still only 0xE5 or silence: the controller wants the other frame count bit.
    togglePoll();
    if (!sendPoll())
        return -1;
    pause(m_responseDelay);
    return recvAnswer(frame, answerBuffer(), AnswerBufferSize);
}

bool ProtocolS7_200_smart::transaction(UDRuntime::AbstractCmd *frame)
{
    if (frame->sendDataSize() > 4) {
        m_stationNum = qint16(frame->sendData()[4]);
        setPollStation(frame->sendData()[4]);
    }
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
        if (!waitForAck()) {
            error = Error(1, Error::NoAnswer);
            ++attempts;
            continue;
        }
        pause(m_responseDelay);
        pause(10);
        const int len = pollForAnswer(frame);
        if (len < 0) {
            error = Error(1, Error::NotSent);
            outcome = Outcome::Stop;
            break;
        }
        if (len == 0) {
            error = Error(1, Error::NoAnswer);
            ++attempts;
            continue;
        }
        outcome = judge(frame, len, error, code);
        if (outcome == Outcome::Retry) {
            attempts = error.isOk() ? 0 : attempts + 1;
            continue;
        }
        break;
    }
    return finish(frame, usedUp, outcome, error, code);
}
