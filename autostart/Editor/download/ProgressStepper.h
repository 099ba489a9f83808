#ifndef PROGRESSSTEPPER_H
#define PROGRESSSTEPPER_H

#include <QtCore/QtGlobal>

// How an export's rows or files move the progress bar: one percent every
// total / 100 items (rounded half up); with fewer than 150 items the bar
// keeps its start value until the action shows 100.
class ProgressStepper
{
public:
    void reset()
    {
        m_total = 0;
        m_done = 0;
        m_percent = 0;
    }
    void addTotal(qint64 items) { m_total += items; }
    void setTotal(qint64 items) { m_total = items; }

    // One item handled: the percent to show now, or -1.
    int step()
    {
        const qint64 every = (m_total + 50) / 100;
        int show = -1;
        if (every >= 2 && m_done % every == 0 && m_percent <= 100)
            show = m_percent++;
        ++m_done;
        return show;
    }

    qint64 total() const { return m_total; }
    qint64 done() const { return m_done; }
    int percent() const { return m_percent; }

private:
    qint64 m_total = 0;
    qint64 m_done = 0;
    int m_percent = 0;
};

#endif
