#ifndef CONNECTFILEREADER_H
#define CONNECTFILEREADER_H

#include "OldConnectCfg.h"

#include <QByteArray>
#include <QDataStream>
#include <QVector>

class ModbusSlaveHost;
class RuntimeUDRegistry;

// Walks the project's connection file: the header with the project data
// version, then the records of that version. Every read stops at the first
// record the data cannot deliver, with a log line naming it.
class ConnectFileReader
{
public:
    // Data version whose records carry a kind byte and driver names.
    static constexpr qint32 NamedDriverVersion = 2;

    explicit ConnectFileReader(const QByteArray &data);
    Q_DISABLE_COPY(ConnectFileReader)

    // False when the file is too short for a header.
    bool readHeader();
    qint32 dataVersion() const { return m_version; }
    bool atEnd() const { return m_stream.atEnd(); }
    bool isCorrupt() const { return m_corrupt; }
    QDataStream &stream() { return m_stream; }

    // One record of the older format (versions 0 and 1).
    bool readOldRecord(UD::OldConnectCfg &cfg);
    // The kind byte in front of a version-2 record.
    bool readKind(qint8 &kind);

    // Hands every record to the registry: version-2 records as they come,
    // older records of enabled non-slave connections to createFromOldConfig.
    // False when a record was cut short or corrupt (the records before it stay).
    bool loadInto(RuntimeUDRegistry &registry, ModbusSlaveHost *slaves);
    // The older-format records met by loadInto, with their enabled flag.
    const QVector<UD::OldConnectCfg> &oldRecords() const { return m_oldRecords; }

private:
    bool loadNamedRecords(RuntimeUDRegistry &registry, ModbusSlaveHost *slaves);
    bool loadOldRecords(RuntimeUDRegistry &registry);
    bool fail(const QString &what);

    QByteArray m_data;
    QDataStream m_stream;
    qint32 m_version = -1;
    qint32 m_firstId = 0;
    bool m_firstIdPending = false;
    bool m_corrupt = false;
    int m_recordIndex = 0;
    QVector<UD::OldConnectCfg> m_oldRecords;
};

#endif
