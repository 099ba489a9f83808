#ifndef BUFFERBITTREND_H
#define BUFFERBITTREND_H

#include "Trend.h"

#include <array>

// A controller array copied as a whole batch when the controller raises the
// trend's bit in a control word; the last ten batches stay, batch 0 the newest.
class BufferBitTrend : public Trend
{
public:
    static constexpr int BatchCount = 10;

    explicit BufferBitTrend(TrendTags *tags);

    void paint(QPainter &painter, const QString &xText, const QString &unused, double axisMaximum,
               double axisMinimum, bool sweep) override;
    void read(const TrendRecord &record) override;
    bool handleTagValue(int tagId, int value, QList<int> &dirtyKeys, QList<int> &handledBits) override;
    int bitNumber() const override { return m_bit; }
    void rulerText(double rulerX, QString &text, bool historyMode, bool sweep) override;
    bool isValid() const override;
    bool writeRunBit(bool on) override;

    const QList<double> &batch(int index) const { return m_batches.at(index); }
    bool hasData() const { return m_hasData; }

private:
    bool take(int dataTagId, int value, QList<int> &handledBits);
    void drawBatch(QPainter &painter, const QList<double> &values, double x0, const QColor &colour);

    int m_dataTagA = -1;
    int m_dataTagB = -1;
    int m_controlTagA = -1;
    int m_controlTagB = -1;
    int m_runTagId = -1;
    int m_bit = 0;
    bool m_secondPair = false;
    bool m_hasData = false;
    std::array<QList<double>, BatchCount> m_batches;
};

#endif
