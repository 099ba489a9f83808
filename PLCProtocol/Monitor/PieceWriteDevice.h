#ifndef PIECEWRITEDEVICE_H
#define PIECEWRITEDEVICE_H

#include "BlockFrameDevice.h"

// A block device whose multi-bit write goes out as one request per bit and
// whose frames are planned within a point limit (the serial FX ports and the
// maker's monitor protocol). The pieces of a bit write report one result:
// the good results of all but the last piece are held back.
class PieceWriteDevice : public UDRuntime::BlockFrameDevice
{
public:
    ~PieceWriteDevice() override;

    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    void cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                   int answerLen) override;

protected:
    // `pieceSize`: bytes of one bit request; `maxCount`: the most points (or
    // words) a planned frame may carry.
    PieceWriteDevice(int id, int pieceSize, int maxCount);

private:
    const int m_pieceSize;
    const int m_maxCount;
    bool m_quiet = false;
};

#endif
