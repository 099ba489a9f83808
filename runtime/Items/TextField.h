#ifndef TEXTFIELD_H
#define TEXTFIELD_H

// Stand-in for the static text item until it is built: only the release hook the main
// window's destructor calls.
class TextField
{
public:
    TextField() = delete;

    static void releaseSharedObjects() {}
};

#endif
