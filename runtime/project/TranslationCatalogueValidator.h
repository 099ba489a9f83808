#ifndef TRANSLATIONCATALOGUEVALIDATOR_H
#define TRANSLATIONCATALOGUEVALIDATOR_H

#include <QByteArray>
#include <QString>

// Checks a translation catalogue (a compiled ".qm" file that a project brings
// in its resources) before QTranslator::load sees it. Qt checks the magic and
// that each section fits in the file, but trusts everything inside them: a
// context table size of 0 divides by zero, and a hash entry or a message
// length pointing past its section is followed on every translate() call.
// Accepts the file only when the magic is there, the sections tile it
// exactly with known tags, the context table's buckets and name chains, every
// hash entry's message and every field of that message lie inside their
// sections, the hash table is sorted as the lookup's binary search needs,
// and no dependency (a further catalogue Qt would load unchecked) is named.
class TranslationCatalogueValidator
{
public:
    TranslationCatalogueValidator() = delete;

    // True when `bytes` is a sound catalogue; else `reason` says what is wrong.
    static bool check(const QByteArray &bytes, QString *reason = nullptr);
    // Reads and checks the file at `path` (a ":/" resource path too).
    static bool checkFile(const QString &path, QString *reason = nullptr);
};

#endif
