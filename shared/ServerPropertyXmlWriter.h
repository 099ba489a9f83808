#ifndef SERVERPROPERTYXMLWRITER_H
#define SERVERPROPERTYXMLWRITER_H

#include <QString>

struct MQTTServerProperty;
struct RemoteDBServerProperty;
struct SMTPServerProperty;

// The XML text of a server record as the configuration tool stores it: one
// element per table row of the record, its data in attributes; read back by
// the get...FromXML parsers. Used by the project builder.
class ServerPropertyXmlWriter
{
public:
    ServerPropertyXmlWriter() = delete;

    static QString toXml(const MQTTServerProperty &record);
    static QString toXml(const RemoteDBServerProperty &record);
    static QString toXml(const SMTPServerProperty &record);
};

#endif
