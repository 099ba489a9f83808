#ifndef LINEEDITITEM_H
#define LINEEDITITEM_H

// Stand-in for the input field family until it is built: only the release hook the main
// window's destructor calls.
class LineEditItem
{
public:
    LineEditItem() = delete;

    static void releaseSharedObjects() {}
};

#endif
