#ifndef TAGREFERENCE_H
#define TAGREFERENCE_H

#include <QString>
#include <QVector>

// A tag reference inside a text: "<Tag:" body ">". A body with "@" names the
// tag by id (the number after the last "@"; the part before the first "@"
// is its name); any other body is a tag name.
struct TagReference
{
    int position = 0;      // of the "<" in the text
    QString text;          // the whole reference, "<Tag:...>"
    QString body;
    bool idBody = false;
    bool idValid = false;
    int tagId = -1;
    QString namePart;      // the name the reference gives (whole body without "@")

    // The references of `text`, left to right.
    static QVector<TagReference> find(const QString &text);
    static TagReference parse(const QString &text, int position, int length);
};

#endif
