#ifndef TAGIDRESOLVER_H
#define TAGIDRESOLVER_H

#include <QHash>
#include <QJsonObject>
#include <QString>

class QJsonValue;

// Turns a tag reference of the description into a tag id: a number is the
// id itself, a text names a record of the description's "tags".
class TagIdResolver
{
public:
    explicit TagIdResolver(const QJsonObject &description);

    // False (with a message naming `what`) for an unknown name or a value
    // that is neither a whole number nor a text.
    bool resolve(const QJsonValue &reference, const char *what, int *id, QString *error) const;
    // True when a tag record of the description has the id.
    bool knows(int id) const;

private:
    QHash<QString, int> m_ids;
};

#endif
