#ifndef PIEMANAGER_H
#define PIEMANAGER_H

#include <QList>
#include <QObject>

class PieChart;

// Passes a change of a slice tag to every pie chart that shows the tag.
// Charts register when their slices are loaded and leave when they die;
// the manager owns none of them.
class PieManager : public QObject
{
    Q_OBJECT

public:
    static void createInstance(QObject *parent);
    static PieManager *instance();

    ~PieManager() override;

    void addChart(PieChart *chart);
    void removeChart(PieChart *chart);
    const QList<PieChart *> &charts() const { return m_charts; }

public slots:
    void slot_tagValueChanged(int tagId, int value);

private:
    explicit PieManager(QObject *parent);

    QList<PieChart *> m_charts;
};

#endif
