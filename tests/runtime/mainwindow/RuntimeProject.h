#ifndef RUNTIMEPROJECT_H
#define RUNTIMEPROJECT_H

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

// A builder-made project folder for the runtime program's tests.
class RuntimeProject
{
public:
    // Writes the project from a builder description; false (with a warning) on failure.
    bool write(const QJsonObject &description);
    QString path() const { return m_dir.path(); }

    // A description part: a "project" section with these settings and screens.
    static QJsonObject projectSection(const QJsonArray &settings, const QJsonArray &screens);
    // A description part: a "screens" section of empty screens with these ids.
    static QJsonArray emptyScreens(const QJsonArray &ids);
    // A whole description: the project section and its screens, empty.
    static QJsonObject withScreens(const QJsonArray &settings, const QJsonArray &screens);
    // A connection record: Modbus TCP to station 1 of the test server on
    // 127.0.0.1:`port`, 300 ms for an answer and no resends.
    static QJsonObject modbusTcpConnection(int id, const QString &name, int port);

private:
    QTemporaryDir m_dir;
};

#endif
