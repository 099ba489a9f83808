#ifndef TAGNODEVALUESOURCE_H
#define TAGNODEVALUESOURCE_H

#include "TagValueSource.h"

class TagStore;
namespace UDRuntime { class TagNode; }

// Tag values read from the device manager's tag nodes. Read requests and
// recipe registrations are the service's: it derives and overrides them.
class TagNodeValueSource : public TagValueSource
{
public:
    explicit TagNodeValueSource(const TagStore &store);

    bool tagExists(int tagId) const override;
    int tagDataType(int tagId) const override;
    QVariant storedValue(int tagId) const override;
    QVariant tagValue(int tagId) const override;
    bool isTagConnected(int tagId) const override;
    int tagIdByName(const QString &name) const override;
    QVariant tagValueByName(const QString &name) const override;

private:
    const UDRuntime::TagNode *node(int tagId) const;

    const TagStore &m_store;
};

#endif
