#ifndef APPEARANCERECORD_H
#define APPEARANCERECORD_H

#include <QByteArray>
#include <QColor>
#include <QList>

// One row of an item's appearance table: the values low..high (or the bit
// number low) show the item in these colours, blinking with flash.
struct AppearanceRecord
{
    qint32 low = 0;
    qint32 high = 0;
    QColor foreground;
    QColor background;
    bool flash = false;

    // The records of an "appData" array, read to its end; a record cut short
    // is kept with its missing fields zero (invalid colours, no blinking).
    static QList<AppearanceRecord> decode(const QByteArray &data);
    // The bytes of the records, as the configuration tool writes them.
    static QByteArray encode(const QList<AppearanceRecord> &records);
    // The index of the record whose range holds key (the table ascending,
    // without overlaps), -1 when none.
    static int find(const QList<AppearanceRecord> &records, int key);
};

#endif
