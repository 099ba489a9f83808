#ifndef KEPTTABLESMERGE_H
#define KEPTTABLESMERGE_H

#include <QtCore/QString>

// Carries the panel's own records from the old project database into the
// new one on a project update: users (all but Id 0, by the columns both
// tables share), peripheral users, groups and rights (RetainRecord) and the
// recipes' data records (RetainRecipe). All in one transaction on the new
// database, the old one attached by a bound path: a failure leaves the new
// database as it came.
class KeptTablesMerge
{
public:
    KeptTablesMerge(const QString &newDatabase, const QString &oldDatabase);

    // False (errorString) when any statement failed; nothing was changed then.
    bool run(bool retainRecord, bool retainRecipe);
    QString errorString() const { return m_error; }

private:
    QString m_new;
    QString m_old;
    QString m_error;
};

#endif
