#ifndef RUNTIMEPICTURES_H
#define RUNTIMEPICTURES_H

// Makes the runtime's pictures (":/images/item_up.png" and the rest, rendered
// from runtime/images/src at build time) reachable. They are compiled into
// the static core library, whose resources a program only sees once
// registered; every item that draws one calls this first. Calling it again
// costs a look-up and registers nothing twice.
void initRuntimePictures();

#endif
