#ifndef RUNTIMEPICTURES_H
#define RUNTIMEPICTURES_H

// Makes the runtime's pictures (":/images/item_up.png" and the rest, rendered
// from runtime/images/src at build time) reachable. They are compiled into
// the static core library, whose resources a program only sees once
// registered; every item that draws one calls this first. Calling it again
// costs a look-up and registers nothing twice.
void initRuntimePictures();

class QIcon;
class QString;

// The one icon of a picture file for the whole runtime (GUI thread only). An
// icon made from a file decodes the file at once and scales it again for
// every copy that is drawn; the shared one decodes once and keeps each size
// it was drawn at, so a screen of keys over a few pictures costs a few.
QIcon runtimeIcon(const QString &path);

#endif
