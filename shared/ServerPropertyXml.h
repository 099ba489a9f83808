#ifndef SERVERPROPERTYXML_H
#define SERVERPROPERTYXML_H

#include <QString>
#include <QXmlStreamAttributes>

#include <functional>

// The reading the three server records share: every start element, at any
// depth, is handed to a visitor with its attributes (elements carry their
// data only there); the root and unknown names are the visitor's to ignore.
class ServerPropertyXml
{
public:
    ServerPropertyXml() = delete;

    using Visitor = std::function<void(const QStringRef &element, const QXmlStreamAttributes &attributes)>;

    // Reads until the end, or the first error (logged with its line; the
    // text itself may hold a password and is never logged). What was visited
    // before an error stays visited. False on an error.
    static bool read(const QString &xml, const Visitor &visit);

    // An integer attribute, when present: decimal text, anything else 0.
    static void readInt(const QXmlStreamAttributes &attributes, const char *name, int *field);
    // A text attribute, when present, as it stands.
    static void readText(const QXmlStreamAttributes &attributes, const char *name, QString *field);
    // A setting that may come from a tag: taken only when the element has
    // both its value mode and its value; otherwise nothing changes.
    static void readSetting(const QXmlStreamAttributes &attributes, const char *modeName, const char *valueName,
                            int *mode, QString *value);
    // Decimal text as an integer; text that is no number gives 0.
    static int toInt(const QString &text);

    // The value mode in which a setting's value text names a tag.
    static constexpr int kTagValueMode = 2;
    // The tag id of a setting: its value text in value mode 2, else `current`.
    static int tagIdOf(int mode, const QString &value, int current)
    {
        return mode == kTagValueMode ? toInt(value) : current;
    }
};

#endif
