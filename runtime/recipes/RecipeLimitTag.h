#ifndef RECIPELIMITTAG_H
#define RECIPELIMITTAG_H

#include <QtCore/QVariant>

// A recipe tag that bounds another tag of the same recipe. Limits are
// written before the values they bound: highest level first.
struct RecipeLimitTag
{
    int tagId = -1;
    int level = 0;
    QVariant value = QVariant(-1);
    // The value came from the record (an array or bit limit tag gets none).
    bool hasValue = false;
};

#endif
