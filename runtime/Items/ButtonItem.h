#ifndef BUTTONITEM_H
#define BUTTONITEM_H

// Stand-in for the button item until it is built: only the release hook the main
// window's destructor calls.
class ButtonItem
{
public:
    ButtonItem() = delete;

    static void releaseSharedObjects() {}
};

#endif
