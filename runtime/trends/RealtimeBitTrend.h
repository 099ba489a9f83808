#ifndef REALTIMEBITTREND_H
#define REALTIMEBITTREND_H

#include "RealtimeCycleTrend.h"

// One reading of a tag each time the controller raises the trend's bit
// together with bit 15 in its trigger word. Samples carry the panel clock's
// time, so that the time ruler finds them as it finds cycle samples.
class RealtimeBitTrend : public RealtimeCycleTrend
{
public:
    explicit RealtimeBitTrend(TrendTags *tags);

    bool tick(qint64 elapsedMs, QList<int> &dirtyKeys) override;
    int cycleTicks() const override { return 10; }
    void read(const TrendRecord &record) override;
    bool handleTagValue(int tagId, int value, QList<int> &dirtyKeys, QList<int> &handledBits) override;
    int bitNumber() const override { return m_bit; }
    bool isValid() const override;
    bool writeRunBit(bool on) override;

private:
    int m_bit = 0;
    int m_controlTagId = -1;
    int m_runTagId = -1;
};

#endif
