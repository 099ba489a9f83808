#ifndef SUPERVISORPICTURES_H
#define SUPERVISORPICTURES_H

// Makes the supervisor's pictures (":/images/datetime.png" and the rest,
// rendered from resources/images/src at build time) reachable. They are
// compiled into the static core library, whose resources a program only sees
// once registered; every widget that shows one calls this first. Calling it
// again registers nothing twice.
void initSupervisorPictures();

#endif
