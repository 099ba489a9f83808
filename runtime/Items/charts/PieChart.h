#ifndef PIECHART_H
#define PIECHART_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Up to eight tag values as the slices of a pie with a shaded base and side
// under the coloured top. The slice tags do not pass the item's own tag
// slot: the chart registers them with the tag service and PieManager hands
// their changes on. Only slices with a positive value are drawn.
class PieChart : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(int valueStyle READ valueStyle WRITE setValueStyle)
    Q_PROPERTY(int channelCount READ channelCount WRITE setChannelCount)
    Q_PROPERTY(QByteArray pieData READ pieData WRITE setPieData)

public:
    static constexpr int MaxSlices = 8;

    struct PieSlice
    {
        QString name;
        int tagId = -1;
        QVariant value;
        QColor color;
    };

    explicit PieChart(QGraphicsItem *parent = nullptr);
    ~PieChart() override;

    int valueStyle() const { return m_valueStyle; }
    void setValueStyle(int style);
    int channelCount() const { return m_channelCount; }
    void setChannelCount(int count);
    QByteArray pieData() const { return m_pieData; }
    void setPieData(const QByteArray &data);

    bool containsTag(int tagId) const;
    // Reads the tag from the tag service into every slice showing it.
    void updateTagValue(int tagId);
    // Stores a value read for the tag and rebuilds the slices.
    void storeTagValue(int tagId, const QVariant &value);

    const QList<PieSlice> &slices() const { return m_slices; }
    const QVector<int> &spans() const { return m_spans; }
    const QStringList &labels() const { return m_labels; }
    const QVector<QColor> &colors() const { return m_colors; }

    int type() const override { return ItemType::user(ItemType::PieChart); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void writePieData();
    void updateSlices();
    void updateLabels();
    void readAllTags();
    QVector<qint64> positiveValues(qint64 *sum) const;
    void drawBase(QPainter *painter, const QRectF &top, const QRectF &base, int i180, int i360) const;
    void drawSides(QPainter *painter, const QRectF &top, int i180, int i360) const;
    void drawTop(QPainter *painter, const QRectF &top) const;
    void fillPie(QPainter *painter, const QRectF &rect, int start, int span, const QColor &colour) const;

    int m_valueStyle = 0;
    int m_channelCount = 0;
    QByteArray m_pieData;
    QList<PieSlice> m_slices;

    QVector<qint64> m_values;
    QVector<QColor> m_colors;
    QVector<QColor> m_shades;
    QVector<int> m_spans;
    QStringList m_labels;
};

#endif
