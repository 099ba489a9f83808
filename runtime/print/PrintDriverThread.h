#ifndef PRINTDRIVERTHREAD_H
#define PRINTDRIVERTHREAD_H

// Stand-in for the serial-printer thread until printing is built: only the
// release hook the main window's destructor calls.
class PrintDriverThread
{
public:
    PrintDriverThread() = delete;

    static void releaseInstance() {}
};

#endif
