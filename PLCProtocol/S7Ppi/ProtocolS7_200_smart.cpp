/*
 * Supplies the S7-200 SMART's steps of a PPI exchange, taking the station from the packed job and
 * repeating the poll until an answer arrives.
 */
#include "ProtocolS7_200_smart.h"

#include "AbstractCmd.h"

ProtocolS7_200_smart::ProtocolS7_200_smart(int id)
    : ProtocolPpiBase(id, true)
{
}

int ProtocolS7_200_smart::protocolId() const
{
    return 49;
}

void ProtocolS7_200_smart::prepareTransaction(UDRuntime::AbstractCmd *frame)
{
    // Byte 4 of an SD2 telegram is the destination address, so the poll goes to the same station
    // as the job; shorter frames leave both stations unchanged.
    if (frame->sendDataSize() > 4) {
        m_stationNum = qint16(frame->sendData()[4]);
        setPollStation(frame->sendData()[4]);
    }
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
    // Zero and negative lengths alike lead to another poll.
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
