#ifndef TRENDMANAGER_H
#define TRENDMANAGER_H

#include <QMap>
#include <QObject>

// Stand-in for the trend manager until trends are built: made only for a
// project with ":/trends.dat", as the real one, and otherwise inert.
class TrendManager : public QObject
{
    Q_OBJECT

public:
    static void initInstance(QObject *parent, const QMap<int, int> &cycleLogTags);
    static TrendManager *instance();

    ~TrendManager() override;

public slots:
    void slot_update();
    void slot_tagValueChanged(int tagId, int value);

private:
    explicit TrendManager(QObject *parent);
};

#endif
