#ifndef BOARDCLEANER_H
#define BOARDCLEANER_H

#include <QtCore/QString>

// The supervisor's file clearing on the board, as directory walks and
// unlink(2) (never a shell line): names with blanks or other odd characters
// are removed exactly, and nothing else goes. Board paths go through
// UtilsHelper::boardPath.
class BoardCleaner
{
public:
    BoardCleaner() = delete;

    // The board's temporary folder ("/tmp") before a runtime start: every
    // regular file directly in it goes, "qtembedded-0" (the display server's
    // folder) and anything that is not a regular file (the channel's socket,
    // sub-folders) stay. The number removed.
    static int wipeTempFolder();
    // The folder wipeTempFolder clears; empty on a host build without
    // PANEL_ROOT (the PC's own "/tmp" is never cleared).
    static QString tempFolder();
    // The local log databases (storage functions 0, 1, 2 and 4).
    static int clearLogs();
    // The retained data: "rw.dat" of the data folder, and "rw.dat_bak" too on
    // A40i and T113 boards.
    static int clearRetainData(int deviceType);

    // Regular files directly in `folder` whose name is not in `keep`.
    static int removeRegularFiles(const QString &folder, const QStringList &keep);
    // One file when it is a regular file (a link is removed, not followed).
    static bool removeFile(const QString &path);
};

#endif
