#ifndef SHARED_MQTTDATA_H
#define SHARED_MQTTDATA_H

#include <QString>

// The MQTT broker settings of a project, as the configuration tool stores
// them (an XML text in row -1 of "PublishList"). A setting in value mode 2
// names a tag (its value text is the tag id) whose value is read each time
// the settings are applied; any other mode holds the setting itself.
//
// There is no built-in account: user name and password are empty until the
// project sets them, and the verify mark is off.
struct MQTTServerProperty
{
    int startMarkTagId = -1;
    int verifyTagId = -1;
    int statusTagId = -1;
    int errorTagId = -1;
    int ipValueMode = 1;
    int portValueMode = 1;
    int registrationValueMode = 1;
    int usernameValueMode = 1;
    int passwordValueMode = 1;
    // 0 stopped, any other value started, 2 started and the settings applied
    // again even when the start tag did not change.
    int startMark = 1;
    // Nonzero: the user name and password are sent.
    int verifyMark = 0;
    int heartCycle = 5;      // keep-alive, seconds
    int autoConnect = 0;     // nonzero: reconnect after a loss
    int idleTime = 1;        // seconds between reconnection attempts
    int serverCACheck = 0;   // nonzero: TLS, the broker checked against "crt/ca.crt"
    int clientCACheck = 0;   // nonzero: TLS with "crt/client.crt" and "crt/client.key"
    int ipTagId = 0;
    int registrationTagId = 0;
    int usernameTagId = 0;
    int passwordTagId = 0;
    int portTagId = 0;
    QString ipValue = QStringLiteral("127.0.0.1");
    QString comment = QStringLiteral("MQTTServer");
    QString registrationValue;   // the client id; empty: none
    QString usernameValue;
    QString passwordValue;
    QString portValue = QStringLiteral("8003");
    // Stored, not used: the files are always those of the project's "crt" folder.
    QString serverCAName;
    QString clientCertName;
    QString clientKeyName;

    // The tag ids of the settings in value mode 2, from their value texts.
    void resolveTagIds();
};

// Fills the fields the text names and leaves the others as they were; reads
// up to the end or an error (what came before stays). False on an error.
bool getServerPropertyFromXML(const QString &xml, MQTTServerProperty &record);

#endif
