#ifndef TRANSFERREADS_H
#define TRANSFERREADS_H

#include "PanelTransferGlobal.h"

class BaseDriver;

// Reads of a whole answer over any driver. A peer may hand an answer over in
// several pieces (TCP segments, a slow line); a protocol that knows how long
// its answer is reads until it is whole, and the whole read, not each piece,
// is bounded by one time-out.
namespace TransferReads {

// Waits at most `ms` for the first bytes and reads up to `length`: bytes
// read, 0 when nothing came, negative on error (a TCP peer that closed).
PANELTRANSFER_EXPORT int readWithin(BaseDriver &driver, void *buffer, int length, int ms);

// Reads exactly `length` bytes within `timeoutMs` in all: `length` when they
// came, fewer when the time ran out first, negative on an error of the link
// (what came before the error is in `buffer`).
PANELTRANSFER_EXPORT int readExactly(BaseDriver &driver, void *buffer, int length, int timeoutMs);

} // namespace TransferReads

#endif
