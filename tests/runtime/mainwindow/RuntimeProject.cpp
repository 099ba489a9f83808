/*
 * Writes builder descriptions into a temporary folder and puts together the parts that the tests
 * share. The static functions only return JSON, which a test may extend before it calls write().
 */
#include "RuntimeProject.h"

#include "ProjectBuilder.h"

#include <QJsonArray>
#include <QtGlobal>

bool RuntimeProject::write(const QJsonObject &description)
{
    QString error;
    // An invalid temporary folder is caught first, and then the message has no error text.
    if (!m_dir.isValid() || !ProjectBuilder().build(description, m_dir.path(), &error)) {
        qWarning("project not written: %s", qPrintable(error));
        return false;
    }
    return true;
}

QJsonObject RuntimeProject::projectSection(const QJsonArray &settings, const QJsonArray &screens)
{
    return QJsonObject{ { "settings", settings }, { "screens", screens } };
}

QJsonArray RuntimeProject::emptyScreens(const QJsonArray &ids)
{
    QJsonArray screens;
    // Ids 1 and 2 give [{"id": 1}, {"id": 2}].
    for (const QJsonValue &id : ids)
        screens.append(QJsonObject{ { "id", id } });
    return screens;
}

QJsonObject RuntimeProject::withScreens(const QJsonArray &settings, const QJsonArray &screens)
{
    // The same ids fill the project's list and the screen records, so the two cannot differ.
    return QJsonObject{ { "project", projectSection(settings, screens) }, { "screens", emptyScreens(screens) } };
}

QJsonObject RuntimeProject::modbusTcpConnection(int id, const QString &name, int port)
{
    // Builds one [key, value] property, such as ["timeout", 300].
    const auto pair = [](const char *key, const QJsonValue &value) { return QJsonArray{ QString::fromLatin1(key), value }; };
    return QJsonObject{ { "id", id }, { "name", name }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                        { "properties", QJsonArray{ pair("stationNum", 1), pair("IP_Address", "127.0.0.1"),
                                                    pair("Port", port), pair("timeout", 300),
                                                    pair("resendCounts", 0) } } };
}
