#ifndef PIEMANAGER_H
#define PIEMANAGER_H

#include <QObject>

// Stand-in for the pie chart manager until pie charts are built: holds no tag.
class PieManager : public QObject
{
    Q_OBJECT

public:
    static void createInstance(QObject *parent);
    static PieManager *instance();

    ~PieManager() override;

public slots:
    void slot_tagValueChanged(int tagId, int value);

private:
    explicit PieManager(QObject *parent);
};

#endif
