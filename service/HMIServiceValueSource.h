#ifndef HMISERVICEVALUESOURCE_H
#define HMISERVICEVALUESOURCE_H

#include "TagValueSource.h"

class HMIService;

// The tag values that limits and "<Tag:...>" texts see, answered by the
// service itself: its tag nodes, its name look-up, its one-shot reads and its
// recipe text set.
class HMIServiceValueSource : public TagValueSource
{
public:
    explicit HMIServiceValueSource(HMIService &service);

    bool tagExists(int tagId) const override;
    int tagDataType(int tagId) const override;
    QVariant storedValue(int tagId) const override;
    QVariant tagValue(int tagId) const override;
    bool isTagConnected(int tagId) const override;
    int tagIdByName(const QString &name) const override;
    QVariant tagValueByName(const QString &name) const override;
    int requestTagByName(const QString &name) override;
    void addRecipeTextTag(int tagId) override;

private:
    HMIService &m_service;
};

#endif
