/*
 * Holds the fixed table from printer model to firmware file and converter command; a model is
 * looked up first and its row then read by the index found.
 */
#include "SupportedPrinter.h"

namespace {

// Built before main() runs and never written afterwards.
const SupportedPrinter kPrinters[] = {
    { QStringLiteral("HP LaserJet 1022"), QStringLiteral("/fireware/sihp1020.dl"), QStringLiteral("foo2zjs -z1 -r600x600 ") },
    { QStringLiteral("HP LaserJet 1020"), QStringLiteral("/fireware/sihp1020.dl"), QStringLiteral("foo2zjs -z1 -r600x600 ") },
    { QStringLiteral("HP LaserJet 1022n"), QStringLiteral("/fireware/sihp1020.dl"), QStringLiteral("foo2zjs -z1 -r600x600 ") },
    { QStringLiteral("HP LaserJet 1022nw"), QStringLiteral("/fireware/sihp1020.dl"), QStringLiteral("foo2zjs -z1 -r600x600 ") },
    { QStringLiteral("HP LaserJet 1018"), QStringLiteral("/fireware/sihp1018.dl"), QStringLiteral("foo2zjs -z1 -r600x600 ") },
    { QStringLiteral("HP LaserJet 1005"), QStringLiteral("/fireware/sihp1005.dl"), QStringLiteral("foo2zjs -z0 -r600x600 ") },
    { QStringLiteral("HP LaserJet 1000"), QStringLiteral("/fireware/sihp1000.dl"), QStringLiteral("foo2zjs -z0 -r600x600 ") },
};

} // namespace

int SupportedPrinter::count()
{
    return int(sizeof kPrinters / sizeof *kPrinters);
}

// The index is not checked: it must lie from 0 to count() - 1, so the -1 of find() has to be
// caught before.
const SupportedPrinter &SupportedPrinter::row(int index)
{
    return kPrinters[index];
}

int SupportedPrinter::find(const QString &model)
{
    for (int i = 0; i < count(); ++i) {
        // The whole name must match, so "HP LaserJet 1022n" passes row 0 and is found at row 2.
        if (kPrinters[i].modelName == model)
            return i;
    }
    return -1;
}
