#ifndef TRENDTAGS_H
#define TRENDTAGS_H

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

// What the trends and the curve items need of the tag service and the data
// logs. The manager
// hands one to every trend; ServiceTrendTags is the panel's, tests give their
// own. logDatabase is called on the query thread and returns a connection of
// the calling thread; everything else on the GUI thread.
class TrendTags
{
public:
    virtual ~TrendTags() = default;

    virtual QVariant value(int tagId) = 0;
    virtual int dataType(int tagId) = 0;
    // All elements of an array tag; false (and `values` untouched) when the
    // service has no such tag or it is not connected.
    virtual bool arrayDoubles(int tagId, QList<double> *values) = 0;
    virtual bool write(int tagId, const QVariant &value) = 0;
    virtual void addTrendManageTag(int tagId) = 0;
    virtual QSqlDatabase logDatabase(int logId) = 0;
    // Elements of a tag (1 for a single value).
    virtual int arrayCount(int tagId) = 0;
    virtual void addXyManageTag(int tagId) = 0;
};

// The tag service and the logging thread's databases.
class ServiceTrendTags : public TrendTags
{
public:
    QVariant value(int tagId) override;
    int dataType(int tagId) override;
    bool arrayDoubles(int tagId, QList<double> *values) override;
    bool write(int tagId, const QVariant &value) override;
    void addTrendManageTag(int tagId) override;
    QSqlDatabase logDatabase(int logId) override;
    int arrayCount(int tagId) override;
    void addXyManageTag(int tagId) override;
};

#endif
