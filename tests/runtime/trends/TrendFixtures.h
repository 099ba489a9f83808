/*
 * Builds trend records of each kind and a manager loaded with them. Bed serialises the records and
 * has the manager load those bytes under the same version, so a test also runs through the stream
 * format. CountingChart takes the place of the chart and gathers the trends it is given.
 */
#ifndef TRENDFIXTURES_H
#define TRENDFIXTURES_H

#include "FakeTrendTags.h"
#include "TrendChart.h"
#include "TrendManager.h"
#include "TrendRecord.h"

#include <QList>
#include <QtTest>

#include <memory>

namespace TrendFixtures {

inline TrendRecord cycleRecord(int tagId, int cycle, int samples = 100)
{
    TrendRecord r;
    r.type = TrendRecord::RealtimeCycle;
    r.keyLow = 1;
    r.own[0] = tagId;
    r.own[1] = cycle;
    r.maximumSamples = samples;
    r.colour = QStringLiteral("#ff0000");
    return r;
}

inline TrendRecord bitRecord(int tagId, int controlTag, int bit)
{
    TrendRecord r;
    r.type = TrendRecord::RealtimeBit;
    r.keyLow = 1;
    r.own[0] = tagId;
    r.own[2] = 99;
    r.own[3] = controlTag;
    r.own[6] = bit;
    return r;
}

inline TrendRecord bufferRecord(int arrayTag, int controlTag, int bit, int batch, int samples = 100)
{
    TrendRecord r;
    r.type = TrendRecord::BufferBit;
    r.keyLow = 2;
    r.own[0] = arrayTag;
    r.own[2] = 99;
    r.own[3] = controlTag;
    r.own[6] = bit;
    r.own[9] = batch;
    r.maximumSamples = samples;
    return r;
}

inline TrendRecord logRecord(int tagId, int log)
{
    TrendRecord r;
    r.type = TrendRecord::Log;
    r.keyLow = 3;
    r.own[0] = tagId;
    r.own[8] = log;
    return r;
}

// A manager over fake tags; the tags stay reachable through `tags`.
struct Bed
{
    FakeTrendTags *tags = nullptr;
    std::unique_ptr<TrendManager> manager;

    // The manager owns the fake tags, so the raw pointer is taken before the move and is valid
    // only as long as the manager lives.
    explicit Bed(const QList<TrendRecord> &records, const QMap<int, int> &logCycles = {})
    {
        auto owned = std::make_unique<FakeTrendTags>();
        tags = owned.get();
        manager = std::make_unique<TrendManager>(nullptr, logCycles, std::move(owned));
        manager->load(TrendRecord::writeAll(records, VERSION_1_4_0_76), VERSION_1_4_0_76);
    }
};

class CountingChart : public TrendChart
{
public:
    QList<Trend *> trends;
    int updates = 0;
    void addTrend(Trend *trend, int index) override
    {
        // Trends have to arrive in order from 0. On a wrong index QCOMPARE returns at once, and
        // the trend is not added.
        QCOMPARE(index, trends.size());
        trends.append(trend);
    }
    void slot_update() override { ++updates; }
};

} // namespace TrendFixtures

#endif
