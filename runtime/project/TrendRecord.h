#ifndef TRENDRECORD_H
#define TRENDRECORD_H

#include "ShortVersionInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QDataStream;

// One record of ":/trends.dat": the type number, the block every trend has
// and the type's own block. The own blocks of the four types have one shape:
// ten ints, a text and a trailing int, which cycle and log trends carry only
// from project version 1.4.0.1 on. What each int means depends on the type;
// the accessors below name the ones the trends use.
struct TrendRecord
{
    enum Type { BufferBit = 0, RealtimeBit = 1, RealtimeCycle = 2, Log = 3 };
    static constexpr int OwnInts = 10;

    qint32 type = RealtimeCycle;
    qint32 keyHigh = 0;
    qint32 keyLow = 0;
    qint32 curveStyle = 3;
    double axis = 0.0;
    double rangeMaximum = 100.0;
    qint32 lineType = 1;
    qint32 lineWidth = 1;
    qint32 maximumSamples = 100;
    QString colour;
    qint32 unusedInt = 0;
    QString unusedTexts[3];
    qint32 own[OwnInts] = { -1, 0, -1, -1, -1, -1, 0, 0, 0, 0 };
    QString ownText;
    qint32 tail = 0;

    // (key high << 16) | abs(key low): the key a trend view finds it by.
    qint32 key() const;

    // Meanings of the own ints, by type.
    int valueTagId() const { return own[0]; }          // all types (buffer: data tag A; log: valId)
    int cycleTicks() const { return own[1]; }          // cycle
    int runTagId() const { return own[2]; }            // bit, buffer
    int controlTagId() const { return own[3]; }        // bit, buffer (A)
    int dataTagIdB() const { return own[4]; }          // buffer
    int controlTagIdB() const { return own[5]; }       // buffer
    int bitNumber() const { return own[6]; }           // bit, buffer
    int secondPairFlag() const { return own[7]; }      // buffer
    int dataLogNumber() const { return own[8]; }       // log
    int batchLength() const { return own[9]; }         // buffer

    // Whether a record of this type carries the trailing int in a project of
    // that version.
    static bool hasTail(int type, const ShortVersionInfo &projectVersion);

    // Reads one record's fields after its type number. False on a cut or
    // damaged record (the stream's status says which).
    bool readBody(QDataStream &in, const ShortVersionInfo &projectVersion);
    void write(QDataStream &out, const ShortVersionInfo &projectVersion) const;

    // The whole resource: records end to end, no count. A type number outside
    // 0 to 3 or a cut record ends the reading; the whole records before it
    // stay. `complete` tells whether the data ended cleanly.
    static QList<TrendRecord> readAll(const QByteArray &bytes, const ShortVersionInfo &projectVersion,
                                      bool *complete = nullptr);
    static QByteArray writeAll(const QList<TrendRecord> &records, const ShortVersionInfo &projectVersion);

    bool operator==(const TrendRecord &o) const;
    bool operator!=(const TrendRecord &o) const { return !(*this == o); }
};

#endif
