#ifndef TAGTEXTRESOLVER_H
#define TAGTEXTRESOLVER_H

#include <QMap>
#include <QString>

class TagValueSource;
struct TagReference;

// Puts tag values into texts that hold "<Tag:...>" references (alarm texts,
// data-record texts). Each reference is replaced once, in place: a value that
// itself looks like a reference is not expanded again.
class TagTextResolver
{
public:
    explicit TagTextResolver(TagValueSource &source);

    // Alarm texts. With `useStoredValues` the i-th reference takes the i-th
    // "##"-separated part of *values (a missing, empty or "#####" part takes
    // the live value); otherwise the live values are taken and, when
    // `values` is given, it receives them joined with "##" (an empty part
    // for a tag without a value). Missing values are read once or twice on
    // demand when `requestAlways` is set or the tag's connection is up.
    QString fromTagValue(const QString &text, bool useStoredValues, QString *values, bool requestAlways) const;

    // Data-record texts: no read requests; references to unknown names stay
    // as they are. `used` (may be null) receives reference text -> tag id.
    QString fromDataRecordTagValue(const QString &text, QMap<QString, int> *used) const;

private:
    QString liveValue(const TagReference &ref, bool requestAlways, bool *connected) const;
    QString valueAfterReads(const QString &name, bool request) const;

    TagValueSource &m_source;
};

#endif
