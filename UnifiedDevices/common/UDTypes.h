#ifndef UDTYPES_H
#define UDTYPES_H

// The small value types every layer of the device core shares.
#include "AddrTypeInfo.h"
#include "CmdOPType.h"
#include "Error.h"
#include "TagDataType.h"

#endif
