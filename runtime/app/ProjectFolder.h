#ifndef PROJECTFOLDER_H
#define PROJECTFOLDER_H

#include <QString>

// The project folder check of the start: a missing folder is shown in a
// warning box titled "PanelRuntime" and the program ends with exit code 1.
class ProjectFolder
{
public:
    ProjectFolder() = delete;

    static constexpr int kMissingExitCode = 1;

    // True when the folder exists; else shows the box and returns false once
    // it is closed.
    static bool check(const QString &folder);
};

#endif
