#ifndef BENCH_BENCHPANEL_H
#define BENCH_BENCHPANEL_H

#include "PanelRootDir.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class MainWindow;
class QJsonObject;

// A builder-made project in the runtime's main window, as the GUI benches
// measure it: a panel root and a project folder of its own, which outlive
// the window.
class BenchPanel
{
public:
    BenchPanel();
    ~BenchPanel();

    // Whether the window's entry fields pop up the soft keypad.
    enum class Keypad { None, Soft };

    // Builds the project of `description` and opens its window, not yet
    // shown, on `startScreen` (-1: the project's own); false, with the
    // builder's error on stderr, when the project cannot be built.
    bool open(const QJsonObject &description, int startScreen = 1, Keypad keypad = Keypad::None);
    MainWindow *window() const { return m_window.get(); }
    QString projectPath() const { return m_project.path(); }

    // Closes the window ahead of the objects of the bench that still watch it.
    void close();

private:
    Q_DISABLE_COPY(BenchPanel)

    PanelRootDir m_root;
    QTemporaryDir m_project;
    std::unique_ptr<MainWindow> m_window;
};

#endif
