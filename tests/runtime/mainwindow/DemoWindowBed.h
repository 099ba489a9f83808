#ifndef DEMOWINDOWBED_H
#define DEMOWINDOWBED_H

#include "PanelRootDir.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class MainWindow;

// The demo project built into a folder of its own under a panel root of its
// own, in a main window, for the tests of the demo's screens. The window goes
// before the folders it reads.
class DemoWindowBed
{
public:
    DemoWindowBed();
    ~DemoWindowBed();

    // Builds the project of the description file; false, with a warning, when
    // it fails.
    bool build(const QString &description);
    // Builds the project and shows its window; false when either fails.
    bool open(const QString &description);
    // The window on the built project, made, not shown, at the first call.
    MainWindow &window();
    QString projectPath() const { return m_project.path(); }

    // Clicks the middle of item `itemId` in the main view; a missing item
    // fails the running test.
    void tap(int itemId);

private:
    Q_DISABLE_COPY(DemoWindowBed)

    PanelRootDir m_root;
    QTemporaryDir m_project;
    std::unique_ptr<MainWindow> m_window;
};

#endif
