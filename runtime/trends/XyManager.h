#ifndef XYMANAGER_H
#define XYMANAGER_H

#include <QList>
#include <QMap>
#include <QObject>

#include <memory>

class TrendTags;
class XYCurve;

// Forwards changes of array tags to the XY curves that use them, and keeps
// the ranges of element tags that belong to an array tag. Its tag access is
// the one the curve items read and write through.
class XyManager : public QObject
{
    Q_OBJECT

public:
    static void initInstance(QObject *parent);
    static XyManager *instance();
    // The tag access of the curve items: the manager's, or the service's
    // before the manager exists.
    static TrendTags *curveTags();

    XyManager(QObject *parent, std::unique_ptr<TrendTags> tags);
    ~XyManager() override;

    void addItem(XYCurve *curve);
    void removeItem(XYCurve *curve);
    bool containsTag(int tagId) const;
    int arrayTagOf(int tagId) const;
    void setArrayTags(const QByteArray &bytes);
    TrendTags *tags() const { return m_tags.get(); }
    // Makes this manager the instance (tests).
    void makeInstance();

public slots:
    void slot_tagValueChanged(int tagId, int value);

private:
    struct Range
    {
        int first;
        int last;
        int spare;
    };

    std::unique_ptr<TrendTags> m_tags;
    QList<XYCurve *> m_curves;
    QMap<int, Range> m_arrays;
};

#endif
