#ifndef CACHEDDATARECORD_H
#define CACHEDDATARECORD_H

#include "DataRecord.h"

// A data record held by the record cache; `dataChanged` marks bytes that
// differ from the stored row.
struct CachedDataRecord : DataRecord
{
    bool dataChanged = false;
};

#endif
