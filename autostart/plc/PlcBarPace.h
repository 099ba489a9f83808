#ifndef PLCBARPACE_H
#define PLCBARPACE_H

#include <QtCore/QElapsedTimer>

// When a transfer's bar moves. Each move wakes the GUI thread, the panel's
// display server, to paint: a file that goes in a fraction of a second must
// not make it paint a hundred times. The bar moves when its value changes,
// at most once every kStepMs; a final value (the end of a stage) always.
class PlcBarPace
{
public:
    static constexpr int kStepMs = 50;

    void restart();
    // Whether `value` is to be shown now; if so, it counts as shown.
    bool due(int value, bool final);

private:
    int m_shown = -1;
    QElapsedTimer m_clock;
};

#endif
