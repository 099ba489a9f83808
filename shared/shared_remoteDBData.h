#ifndef SHARED_REMOTEDBDATA_H
#define SHARED_REMOTEDBDATA_H

#include <QString>

// The remote database's settings, as the configuration tool stores them (an
// XML text in row -1 of "writeRemoteDBList", column "Name"). Value modes as
// in MQTTServerProperty. No built-in account: user name and password are
// empty until the project sets them.
struct RemoteDBServerProperty
{
    int DBTypeValue = 0;          // 1 MySQL, any other value SQL Server through ODBC
    int connectOrderTagId = -1;
    int dbNameTagId = -1;
    int statusTagId = -1;
    int errorTagId = -1;
    int connectMode = 0;          // stored only
    int ipValueMode = 1;
    int portValueMode = 1;
    int usernameValueMode = 1;
    int passwordValueMode = 1;
    int dbNameValueMode = 1;
    int synDatabased = 0;         // stored only
    int connectOrder = 0;
    int ipTagId = 0;
    int usernameTagId = 0;
    int passwordTagId = 0;
    int portTagId = 0;
    QString ipValue = QStringLiteral("127.0.0.1");
    QString comment = QStringLiteral("My Database Server");   // stored only
    QString usernameValue;
    QString passwordValue;
    QString portValue = QStringLiteral("3306");
    QString serverName = QStringLiteral("localhost\\SQLEXPRESS");   // stored only
    QString dbNameValue = QStringLiteral("database");

    // The tag ids of the settings in value mode 2, from their value texts.
    void resolveTagIds();
};

// Fills the fields the text names and leaves the others as they were; reads
// up to the end or an error (what came before stays). False on an error.
bool getDBServerPropertyFromXML(const QString &xml, RemoteDBServerProperty &record);

#endif
