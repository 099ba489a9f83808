#ifndef IOTIMMEDIATEHANDLER_H
#define IOTIMMEDIATEHANDLER_H

#include "IOTPackage.h"
#include "PanelTransferGlobal.h"

// A receiver of the module's frames that answers some of them in the link's
// receiving thread, where they arrive, instead of in the application's
// thread (IOTProtocol::setImmediateHandler). What it answers there must be
// safe to do from that thread.
class PANELTRANSFER_EXPORT IOTImmediateHandler
{
public:
    virtual ~IOTImmediateHandler();

    // True when the package was answered: it goes no further. False leaves it
    // to signal_filterCmd. Called only while no earlier package waits for or
    // runs in the application's thread, so answers keep the frames' order.
    // The package is valid for the call only (its payload may be a view of
    // the receiving buffer).
    virtual bool answerAtOnce(const IOTPackage &package) = 0;

    // Whether frames of `command` only read: they change nothing at the
    // panel, and what they ask for goes to the module's address alone.
    virtual bool onlyReads(quint16 command) const = 0;
};

#endif
