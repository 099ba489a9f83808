#ifndef RUNTIMEWINDOWBED_H
#define RUNTIMEWINDOWBED_H

#include <QString>

#include <memory>

class MainWindow;
class QJsonObject;
class RuntimeProject;

// A builder-made project in a main window, made again on every open, for the
// tests that open a window per case. The window goes before the folder it
// reads.
class RuntimeWindowBed
{
public:
    RuntimeWindowBed();
    ~RuntimeWindowBed();

    // Writes the project of `description` and opens its window, not shown;
    // nullptr, with a warning, when the project is not written.
    MainWindow *open(const QJsonObject &description);
    // Closes the window, then removes the project folder.
    void close();

    MainWindow *window() const { return m_window.get(); }
    QString projectPath() const;

private:
    Q_DISABLE_COPY(RuntimeWindowBed)

    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

#endif
