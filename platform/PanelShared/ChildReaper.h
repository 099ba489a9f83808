#ifndef CHILDREAPER_H
#define CHILDREAPER_H

#include "PanelSharedGlobal.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <sys/types.h>

// Ends what the bound children (BoundChildProcess) of an owner that died
// left running: for each note of the folder (BoundChildNotes: a folder of
// the panel's own, refused and logged when it is a link or another user's;
// only names of the note pattern), every process whose environment carries
// the note's token (the program and all it started, wherever they went) and
// the process group they lead, then the note. A note whose content names no
// token is logged and left. The supervisor runs it when the runtime has
// ended, however it ended, and before it starts one.
class PANELSHARED_EXPORT ChildReaper
{
public:
    ChildReaper() = delete;

    // Returns how many processes were ended.
    static int reap(const QString &noteFolder);
    // The processes still alive (zombies are not) that are in `group` or
    // carry `token` in their environment: what an owner must see gone
    // before its note may go. A process of another user counts by its
    // group only, since its environment cannot be read.
    static QList<pid_t> leftOf(pid_t group, const QByteArray &token);
};

#endif
