#ifndef RECORDINGREGISTRY_H
#define RECORDINGREGISTRY_H

#include "UnifiedDevices.h"

#include <QStringList>

// A registry that keeps every log line, so tests can read what the core reported.
class RecordingRegistry : public UD::UnifiedDevices
{
public:
    using UD::UnifiedDevices::log;

    void log(UD::LogType type, const QString &text) override
    {
        types.append(type);
        lines.append(text);
    }

    QList<UD::LogType> types;
    QStringList lines;
};

#endif // RECORDINGREGISTRY_H
