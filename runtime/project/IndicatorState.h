#ifndef INDICATORSTATE_H
#define INDICATORSTATE_H

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QString>

// One display state of the bit and word lamps and buttons: the value (or
// range) that selects it and its look.
struct IndicatorState
{
    enum MatchKind { NeverMatches = 0, EqualsLow = 1, InRange = 2 };

    QString value = QStringLiteral("0");   // decimal; empty: never matches
    QString maxValue;                      // decimal upper bound; not empty: a range
    QString picture;
    QString text = QStringLiteral("0");
    QMap<QString, QFont> fonts;            // by language code; "default" serves all
    int alignment = 4;                     // code 0-12 (see BitIndicator::textFlagsFor)
    QColor textColor { 0, 0, 0 };
    QColor backgroundColor { 236, 233, 216 };
    int flashMode = 0;                     // 0 none, 1 swap colours, 2 blink
    int matchKind = EqualsLow;
    qint64 lowValue = 0;
    qint64 highValue = 0;
    int flashInterval = 1000;              // ms
    int textEntryId = -1;                  // text-list entry replacing the text; -1 none

    // matchKind, lowValue and highValue from value and maxValue (text that
    // does not parse counts as 0).
    void deriveMatch();
    bool matches(qint64 v) const;
    // Same background, flash mode, picture, text colour, alignment, text,
    // text entry, fonts and flash interval.
    bool sameLook(const IndicatorState &other) const;
};

// The "statusData" bytes of the lamps and buttons: a Qt 4.8 stream of the
// data version (a QVariant holding the packed ShortVersionInfo), the state
// count and the states. Older versions leave out fields (see the reader).
namespace StatusData {

// The states of `bytes`. Reading stops at the first damaged value or at a
// state count the bytes left cannot hold: the states read whole until then
// are kept and false is returned.
bool read(const QByteArray &bytes, QList<IndicatorState> *states);
// Always written at data version 1.4.0.76, with every field.
QByteArray write(const QList<IndicatorState> &states);

} // namespace StatusData

#endif
