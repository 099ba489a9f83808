#ifndef REPORTTAGACCESS_H
#define REPORTTAGACCESS_H

#include <QVariant>

// What report cells read and write of tags. The default reaches the tag
// service; tests hand a manager their own. Tag id 0 and below is no tag:
// its value is invalid and its data type 0, whatever the service holds.
class ReportTagAccess
{
public:
    virtual ~ReportTagAccess() = default;

    virtual QVariant value(int tagId) const;
    virtual int dataType(int tagId) const;
    // The operator's entry, recorded as an operator's write.
    virtual void write(int tagId, const QVariant &value);

    static ReportTagAccess *service();
};

#endif
