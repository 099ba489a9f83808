#ifndef PENDINGPROJECTS_H
#define PENDINGPROJECTS_H

#include <QtCore/QString>

#include <functional>

class ProjectUpdate;

// Projects parked to be applied at the next start: one from a disk (the
// import page), one carried by a firmware archive ("newproject.zip"). All by
// file calls: an archive's name (quotes and all) never reaches a shell.
class PendingProjects
{
public:
    PendingProjects() = delete;

    // Parks `archive` for the next start; false when it could not be copied.
    static bool handOverProjectArchive(const QString &archive);
    // Whether the RAM file system holds a parked project with its marker
    // (the one applyPendingProject will check and swap in).
    static bool ramProjectParked();
    // Each applies its parked project, if any, with `update`; `failed` runs
    // when the update refused it (the upload archive is made again then).
    // The result of the update, or -1 when nothing was parked.
    static int applyPendingProject(ProjectUpdate &update, const std::function<void()> &failed = {});
    static int applyPendingNetworkProject(ProjectUpdate &update, const std::function<void()> &failed = {});
};

#endif
