#ifndef WORDBUTTON_H
#define WORDBUTTON_H

// Stand-in for the word button item until it is built: only the release hook the main
// window's destructor calls.
class WordButton
{
public:
    WordButton() = delete;

    static void releaseSharedObjects() {}
};

#endif
