#ifndef SUPPORTEDPRINTER_H
#define SUPPORTEDPRINTER_H

#include <QString>

// One USB laser printer the printer server drives: the model as its IEEE
// 1284 device id names it, the firmware sent to it before every print, and
// the converter's command line (program and options, ending in a blank; the
// page file's path follows it).
struct SupportedPrinter
{
    QString modelName;
    QString firmwareFile;
    QString converterCommand;

    // The fixed table, in row order (seven rows).
    static int count();
    static const SupportedPrinter &row(int index);
    // The first row whose model equals `model` exactly (case-sensitive); -1
    // for none.
    static int find(const QString &model);
};

#endif
