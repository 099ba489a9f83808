/*
 * Runs the service on a generated project, with test doubles as its peers and a recording main
 * window. A test first opens the serial line if it needs one and starts its doubles, then calls
 * startService(), which writes and registers the project before it creates the service. Each step
 * returns a failure with a text in `error`. stop() takes everything down again, and the destructor
 * calls it too.
 */
#include "ServiceOnDoubles.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ProjectSettings.h"
#include "ShortVersionInfo.h"

#include <QFile>

#include <QHash>
#include <QJsonObject>

ServiceOnDoubles::~ServiceOnDoubles()
{
    stop();
}

bool ServiceOnDoubles::openSerialLine(QString *error)
{
    if (!m_root.isValid()) {
        *error = QStringLiteral("no panel root");
        return false;
    }
    if (!m_pty.start()) {
        *error = m_pty.errorString();
        return false;
    }
    if (!m_root.link(QStringLiteral("/dev/ttyS1"), m_pty.first())) {
        *error = QStringLiteral("cannot link COM1 to %1").arg(m_pty.first());
        return false;
    }
    return true;
}

PeerProcess *ServiceOnDoubles::startDouble(const QStringList &arguments, QString *error)
{
    auto peer = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"), arguments);
    if (!peer->start()) {
        *error = peer->errorString();
        return nullptr;
    }
    // Kept only once it has started; a double that failed is destroyed on return. The vector owns
    // the process, so the returned pointer is valid until stop().
    m_doubles.push_back(std::move(peer));
    return m_doubles.back().get();
}

namespace {

// The version the main window takes from ":/0.sr" before the service starts:
// "NewVersion" or "Version", the last in file order.
bool applyProjectVersion(QString *error)
{
    QFile file(QStringLiteral(":/0.sr"));
    ProjectSettings project;
    if (!file.open(QIODevice::ReadOnly) || !ProjectSettingsFile::read(file.readAll(), &project)) {
        *error = QStringLiteral("the project settings did not read");
        return false;
    }
    for (const auto &entry : qAsConst(project.settings)) {
        if (entry.first == QLatin1String("Version") || entry.first == QLatin1String("NewVersion"))
            HMIMetaInfo::setProjectVersion(ShortVersionInfo::fromVariant(entry.second));
    }
    return true;
}

} // namespace

bool ServiceOnDoubles::startService(const QJsonArray &connections, const QVector<TagDefinition> &tags, QString *error,
                                    const QJsonArray &settings)
{
    m_project.tags = tags;
    QJsonObject description{ { "connections", QJsonObject{ { "version", 2 }, { "records", connections } } } };
    if (!settings.isEmpty())
        description.insert(QStringLiteral("project"), QJsonObject{ { "settings", settings } });
    if (!m_project.write(description, error))
        return false;
    if (!m_project.registerResources()) {
        *error = QStringLiteral("the project's resources did not register");
        return false;
    }
    // Reads ":/0.sr", so it has to come after the resources are registered. Without settings the
    // project has no such resource, and the step is skipped.
    if (!settings.isEmpty() && !applyProjectVersion(error))
        return false;
    QList<int> alwaysActive;
    for (const TagDefinition &tag : tags) {
        if (!m_unboundTags.contains(tag.tagId))
            alwaysActive.append(tag.tagId);
    }
    QHash<int, QList<int>> screens;
    // Screen 1 gets the same list, so an unbound tag is missing from both the always-active tags
    // and the screen's.
    screens.insert(1, alwaysActive);
    HMIService::createHMIService(false, m_project.path(), &m_window, &m_alarmManager, alwaysActive, screens);
    m_service = HMIService::getHMIService();
    if (!m_service) {
        *error = QStringLiteral("the service did not start");
        return false;
    }
    // Sent only now because a signal emitted before the service is connected would be lost.
    emit m_window.screenChanged(1, false);
    return true;
}

void ServiceOnDoubles::stop()
{
    // The service goes first, as it still uses the resources, the doubles and the line. The
    // pointer is cleared so that a later call, such as the destructor's after an explicit stop(),
    // skips this part.
    if (m_service) {
        HMIService::stop();
        HMIService::setClean();
        m_service = nullptr;
    }
    m_project.unregisterResources();
    m_doubles.clear();
    m_pty.stop();
}

QJsonArray ServiceOnDoubles::pair(const char *name, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(name), value };
}
