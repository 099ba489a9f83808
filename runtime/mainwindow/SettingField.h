#ifndef SETTINGFIELD_H
#define SETTINGFIELD_H

#include <QByteArray>
#include <QString>

class HMIService;
class QTextCodec;

// One field of a connection or panel-setting function's argument: literal
// text, or a tag reference ("12%1": the value of tag 12).
class SettingField
{
public:
    SettingField() = delete;

    static bool isTagReference(const QString &field);
    // The tag id of a reference (0 when the rest is no number).
    static int referencedTag(const QString &field);
    // The literal, or the referenced tag's value as text (empty without a service).
    static QString text(HMIService *service, const QString &field);
    // The literal as a decimal integer, or the referenced tag's value as an
    // integer; false when it is no number.
    static bool toInt(HMIService *service, const QString &field, int *value);
    // A user text field: a reference also without "%1" in projects of
    // 0.8.8.11 and older.
    static QString userText(HMIService *service, const QString &field);
    // The text encoded, at most `maxBytes` long: a longer one is cut after
    // its last whole character.
    static QByteArray encodeWhole(QTextCodec *codec, const QString &text, int maxBytes);
    // A status written back to a project tag (4 done, 12 refused).
    static void writeStatus(HMIService *service, int tagId, int status);

    static constexpr int kDone = 4;
    static constexpr int kRefused = 12;
};

#endif
