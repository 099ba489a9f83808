/*
 * Splits bit writes into single requests and leaves other commands to the base device. handleCmd
 * gives each frame of a bit write to runPieces, which sets m_quiet, and cmdResult reads that flag
 * to decide whether a result is passed on.
 */
#include "PieceWriteDevice.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "MonitorFrames.h"

#include <algorithm>

using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;

PieceWriteDevice::PieceWriteDevice(int id, int pieceSize, int maxCount)
    : UDRuntime::BlockFrameDevice(id)
    , m_pieceSize(pieceSize)
    , m_maxCount(maxCount)
{
}

PieceWriteDevice::~PieceWriteDevice() = default;

bool PieceWriteDevice::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag)
{
    // Planning is held to what the count field carries; the settings stay as they are.
    return makeCmdCapped(info, out, flag, m_maxCount);
}

bool PieceWriteDevice::handleCmd(CMDContainer &c)
{
    // A unit size of 0 marks a bit area.
    if (c.operationType() != CmdOP_Write || c.unitSize != 0)
        return BlockFrameDevice::handleCmd(c);
    for (int i = 0; i < c.cmdCount(); ++i) {
        AbstractCmd *frame = c.cmdAt(i);
        if (frame && !MonitorFrames::runPieces(*this, frame, m_pieceSize, m_quiet)) {
            // The first failed frame ends the container, so later frames are not sent.
            if (c.isOnceCmd() && isRuning())
                stampTags(c, c.operationType(), UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp));
            return false;
        }
    }
    return true;
}

void PieceWriteDevice::cmdResult(AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer, int answerLen)
{
    // Errors pass even while quiet, since no later piece follows a failed one.
    if (m_quiet && (!error || error->isOk()))
        return;
    BlockFrameDevice::cmdResult(cmd, error, answer, answerLen);
}
