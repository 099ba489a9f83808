#ifndef PUSHBUTTONITEM_H
#define PUSHBUTTONITEM_H

// Stand-in for the push button item until it is built: only the release hook the main
// window's destructor calls.
class PushButtonItem
{
public:
    PushButtonItem() = delete;

    static void releaseSharedObjects() {}
};

#endif
