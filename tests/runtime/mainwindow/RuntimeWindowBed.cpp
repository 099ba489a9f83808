/*
 * Makes a project and a window on it for each open() and removes both in close(), which the
 * destructor also calls.
 */
#include "RuntimeWindowBed.h"

#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "RuntimeProject.h"

#include <QJsonObject>

RuntimeWindowBed::RuntimeWindowBed() = default;

RuntimeWindowBed::~RuntimeWindowBed()
{
    close();
}

MainWindow *RuntimeWindowBed::open(const QJsonObject &description)
{
    // Ends the previous case first: the window must not outlive the project replaced below.
    close();
    m_project = std::make_unique<RuntimeProject>();
    if (!m_project->write(description))
        return nullptr;
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
    return m_window.get();
}

void RuntimeWindowBed::close()
{
    m_window.reset();
    m_project.reset();
}

QString RuntimeWindowBed::projectPath() const
{
    return m_project ? m_project->path() : QString();
}
