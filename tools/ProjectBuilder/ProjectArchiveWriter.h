#ifndef PROJECTARCHIVEWRITER_H
#define PROJECTARCHIVEWRITER_H

#include <QJsonObject>
#include <QString>

// Packs a built project folder as the PC tool sends it: every file of the
// folder plus the "version" record (and, with the marker, a 0.9.0.9
// "version" and the real record as "newVersion"). The description's
// "archive" object: form (40, 16 or 172 bytes), kind (1 project,
// 2 firmware), version ("1.4.0.76"), deviceType, crc (default: the CRC-32
// of the checked entry, runtime.db for a project, firmware otherwise), marker.
class ProjectArchiveWriter
{
public:
    ProjectArchiveWriter() = delete;

    static bool write(const QJsonObject &archive, const QString &projectFolder, const QString &zipPath, QString *error);
    // The record's bytes in one of its forms; empty for an unknown form or version text.
    static QByteArray record(int form, int kind, const QString &version, int deviceType, quint32 crc);
};

#endif
