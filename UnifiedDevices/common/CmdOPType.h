#ifndef CMDOPTYPE_H
#define CMDOPTYPE_H

#include <QtGlobal>

// Operation of a planned block. Values above 100 are one-shot requests.
enum CmdOPType : qint32 {
    CmdOP_None = 0,
    CmdOP_Read = 1,
    CmdOP_Write = 101,
    CmdOP_WriteBit = 102,      // bit inside a word: read, merge, write back
    CmdOP_OnceRead = 103,
    CmdOP_OnceUpdateRead = 104
};

// Reads report into a tag's readError, every other operation into writeError.
constexpr bool isReadOperation(CmdOPType op)
{
    return op == CmdOP_Read || op == CmdOP_OnceRead || op == CmdOP_OnceUpdateRead;
}

constexpr bool reportsIntoReadError(CmdOPType op)
{
    return isReadOperation(op) || op == CmdOP_WriteBit;
}

#endif
