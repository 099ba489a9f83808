#ifndef REPORTTAGACCESS_H
#define REPORTTAGACCESS_H

#include <QString>
#include <QVariant>

// What report cells read and write of the tag service: tags and the
// group logs. The default reaches the tag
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
    // The outcome of a history query: a system write, not the operator's.
    virtual void writeStatus(int tagId, const QVariant &value);
    // The file of the data log that holds the group's records; empty when
    // there is none. Called from the report update thread.
    virtual QString groupLogFile(int groupId) const;

    static ReportTagAccess *service();
};

#endif
