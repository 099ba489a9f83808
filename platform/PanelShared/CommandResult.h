#ifndef COMMANDRESULT_H
#define COMMANDRESULT_H

#include <QtCore/QByteArray>

// Outcome of one command of the command interface.
struct CommandResult
{
    bool started = false;  // the program ran (or was recorded in its place)
    bool recorded = false; // recorded instead of run (host build, test fake)
    int exitCode = -1;
    QByteArray output;     // standard output

    bool ok() const { return started && exitCode == 0; }
};

#endif
