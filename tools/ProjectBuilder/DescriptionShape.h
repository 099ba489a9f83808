#ifndef DESCRIPTIONSHAPE_H
#define DESCRIPTIONSHAPE_H

#include <QJsonObject>
#include <QString>

// The forms the writers read: which keys of the description hold an object,
// a list, a text, a number. A writer takes what it does not know as empty
// (a recipe record's `values` given as a list was written as zeros), so the
// whole description is checked first and a key in another form is refused
// with its path and what was expected there. Keys the table does not name
// are left to their writers.
class DescriptionShape
{
public:
    // False with `error` set ("recipes[0].records[1].values: an object of
    // element names and values expected, found a list") at the first key
    // in a form the builder does not read.
    static bool check(const QJsonObject &description, QString *error);
};

#endif
