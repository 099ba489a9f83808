#ifndef XYMANAGER_H
#define XYMANAGER_H

#include <QObject>

// Stand-in for the XY curve manager until XY curves are built: holds no tag.
class XyManager : public QObject
{
    Q_OBJECT

public:
    static void initInstance(QObject *parent);
    static XyManager *instance();

    ~XyManager() override;

    bool containsTag(int tagId) const;

public slots:
    void slot_tagValueChanged(int tagId, int value);

private:
    explicit XyManager(QObject *parent);
};

#endif
