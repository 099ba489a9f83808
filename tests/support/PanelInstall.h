#ifndef PANELINSTALL_H
#define PANELINSTALL_H

#include <QString>

class PanelRootDir;

// The panel's programs laid out under a temporary root as on a panel: the
// programs in "/home/velantra/" and the project in "/home/velantra/default/"
// (the supervisor's project folder and the runtime's default folder).
// Programs are copied from the test build's folder (PANEL_TEST_BIN), so that
// each finds its own folder; device plug-ins are linked.
class PanelInstall
{
public:
    explicit PanelInstall(const PanelRootDir &root);

    QString programFolder() const { return m_programFolder; }
    QString projectFolder() const { return m_programFolder + QStringLiteral("/default"); }

    // Copies the built program `name`, under the name `as` when given.
    bool installProgram(const QString &name, const QString &as = QString()) const;
    // A shell script `text` as the program `as`: a stand-in that starts in
    // milliseconds even on a busy machine (no sanitizer, no Qt to load).
    bool installScript(const QString &as, const QByteArray &text) const;
    // Links the built plug-in `fileName` into the program folder.
    bool linkPlugin(const QString &fileName) const;
    // Links the soft keyboard's plug-in into "platforminputcontexts/" of the
    // program folder, where the programs look for it.
    bool linkKeyboard() const;
    // Copies the files of `folder` into the project folder.
    bool installProject(const QString &folder) const;
    // Lays the project built into `built` into the project folder as
    // scripts/run.sh does (scripts/install-demo-project.sh): its files and its
    // folders of pictures, plug-ins and documents.
    bool installDemoProject(const QString &built) const;
    // The project's runtime.ini for tests that compare the supervisor's
    // texts and screen: "en_US" as the start language (the built-in one is
    // Chinese) and no saver or dark backlight however long a step waits.
    bool useTestPanelSettings() const;
    // Copies the demo's sample programs into the controller's program
    // folder "/App/PlcLogic/_cnc" of the root (the G-code view's).
    bool installCncPrograms() const;
    // The demo project built beside the tests ("<build>/demo").
    static QString demoProject();

private:
    QString m_programFolder;
    QString m_cncFolder;
};

#endif
