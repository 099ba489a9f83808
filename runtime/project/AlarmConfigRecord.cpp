/*
 * Splits the stored alarm configuration into its three lists and packs them again. Reading accepts
 * a hash or bare class bytes, while writing produces the hash form, so an older configuration
 * changes form once it is written back.
 */
#include "AlarmConfigRecord.h"

#include <QVariantHash>

AlarmConfigRecord AlarmConfigRecord::read(const QVariant &config, bool *damaged)
{
    AlarmConfigRecord record;
    bool bad = false;
    // An invalid variant also comes this way: its byte array is empty, which gives no classes and
    // no damage.
    if (config.type() != QVariant::Hash) {
        record.classes = AlarmClassInfo::readList(config.toByteArray(), &bad);
    } else {
        const QVariantHash hash = config.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
            bool partBad = false;
            // A key that is not a number converts to 0 and is skipped like any unknown one.
            switch (it.key().toInt()) {
            case 100:
                record.classes = AlarmClassInfo::readList(it.value().toByteArray(), &partBad);
                break;
            case 101:
                record.groups = AlarmNameRecord::readList(it.value().toByteArray(), &partBad);
                break;
            case 102:
                record.grades = AlarmNameRecord::readList(it.value().toByteArray(), &partBad);
                break;
            default:
                break;
            }
            // One damaged part marks the whole result, but the other parts are still read.
            bad = bad || partBad;
        }
    }
    if (damaged)
        *damaged = bad;
    return record;
}

QVariant AlarmConfigRecord::write() const
{
    QVariantHash hash;
    hash.insert(QStringLiteral("100"), AlarmClassInfo::writeList(classes));
    hash.insert(QStringLiteral("101"), AlarmNameRecord::writeList(groups));
    hash.insert(QStringLiteral("102"), AlarmNameRecord::writeList(grades));
    return hash;
}
