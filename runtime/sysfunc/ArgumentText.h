#ifndef ARGUMENTTEXT_H
#define ARGUMENTTEXT_H

#include <QString>
#include <QStringList>

// The argument text of a system function: fields split at "," with empty
// fields kept and no quoting. Every accessor is safe past the last field
// (an empty field, the number 0), so a decoder given too few fields can ask
// hasFields() first and never reads beyond the text.
class ArgumentText
{
public:
    explicit ArgumentText(const QString &text);

    const QString &text() const { return m_text; }
    int count() const { return m_fields.size(); }
    bool hasFields(int n) const { return m_fields.size() >= n; }
    QString field(int index) const { return m_fields.value(index); }
    // Base-10 numbers; a field that is not a number (or is missing) reads 0.
    int integer(int index) const;
    uint unsignedInteger(int index) const;
    // "12%1": the value of tag 12 rather than the number 12.
    bool isTagReference(int index) const { return isTagReference(field(index)); }
    int referencedTagId(int index) const { return referencedTagId(field(index)); }

    static bool isTagReference(const QString &field);
    static int referencedTagId(const QString &field);

private:
    QString m_text;
    QStringList m_fields;
};

#endif
