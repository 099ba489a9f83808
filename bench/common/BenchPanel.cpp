/*
 * Builds a project from a JSON description in a temporary folder and opens a main window on it.
 */
#include "BenchPanel.h"

#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "ProjectBuilder.h"

#include <QJsonObject>

#include <cstdio>

BenchPanel::BenchPanel() = default;

// Defaulted here because unique_ptr needs the complete MainWindow to delete it; declared last, the
// window is destroyed before the folders.
BenchPanel::~BenchPanel() = default;

bool BenchPanel::open(const QJsonObject &description, int startScreen, Keypad keypad)
{
    if (!m_root.isValid() || !m_project.isValid()) {
        std::fprintf(stderr, "no temporary folder for the panel\n");
        return false;
    }
    QString error;
    if (!ProjectBuilder().build(description, m_project.path(), &error)) {
        std::fprintf(stderr, "cannot build the project: %s\n", qPrintable(error));
        return false;
    }
    HMIMetaInfo::setProjectPath(m_project.path());
    m_window = std::make_unique<MainWindow>(m_project.path(), "bench", startScreen, false,
                                            keypad == Keypad::Soft);
    return true;
}

void BenchPanel::close()
{
    // The project folder stays until destruction; a repeated call finds null and does nothing.
    m_window.reset();
}
