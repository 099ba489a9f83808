#ifndef CONNECTFILEWRITER_H
#define CONNECTFILEWRITER_H

#include "ProjectFileWriter.h"

#include <QByteArray>
#include <QJsonArray>

namespace UD { struct OldConnectCfg; }

// Writes the connection file ":/connect.dat" from the description's
// "connections" object, record by record through the runtime's record classes.
class ConnectFileWriter : public ProjectFileWriter
{
public:
    static constexpr const char *ResourceName = "connect.dat";

    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;

    // The file's bytes for a "connections" object.
    static bool build(const QJsonObject &connections, QByteArray &out, QString *error);

private:
    static bool writeNamedRecords(const QJsonArray &records, QDataStream &out, QString *error);
    static bool writeOldRecords(const QJsonArray &records, bool headerless, QDataStream &out, QString *error);
    static bool toOldRecord(const QJsonObject &record, UD::OldConnectCfg &cfg, QString *error);
};

#endif
