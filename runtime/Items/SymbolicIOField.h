#ifndef SYMBOLICIOFIELD_H
#define SYMBOLICIOFIELD_H

// Stand-in for the symbolic input field until it is built: only the release hook the main
// window's destructor calls.
class SymbolicIOField
{
public:
    SymbolicIOField() = delete;

    static void releaseSharedObjects() {}
};

#endif
