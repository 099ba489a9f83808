#ifndef PROGRESSBARITEM_H
#define PROGRESSBARITEM_H

// Stand-in for the progress bar item until it is built: only the release hook the main
// window's destructor calls.
class ProgressBarItem
{
public:
    ProgressBarItem() = delete;

    static void releaseSharedProgressBar() {}
};

#endif
