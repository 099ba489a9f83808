#ifndef BOARDPTP_H
#define BOARDPTP_H

#include "PanelTransferGlobal.h"

// The board's power-down link: a watcher that calls a handler when the supply
// fails, and a store for one retained-data image that survives the power cut.
//
// On a host build the link is played by files under PANEL_ROOT: the power-fail
// line is the named pipe "/dev/vel_ptp" (a byte written into it is a power
// failure) and the image is kept in "/var/lib/vel_ptp/retain.img". Without the
// pipe there is no link and the watcher does not start.
extern "C" {

typedef int (*vel_ptp_handler)(void);

// Starts the watcher; negative when there is no link. While a watcher runs, a
// further call only replaces the handler. The second argument is the board's
// priority hint.
PANELTRANSFER_EXPORT int vel_ptp_init_pthread(vel_ptp_handler handler, int priority);
// Stores `size` bytes; returns the bytes stored, negative on failure.
PANELTRANSFER_EXPORT int vel_ptp_write(int size, const void *image, int flags);
// Copies at most `size` bytes of the last stored image; returns the bytes copied, negative when none.
PANELTRANSFER_EXPORT int vel_ptp_read(int size, void *buffer);

}

#endif
