// PanelAutoStart: the panel's first program and its display server. It
// starts PanelRuntime (beside it) on the project and watches it.

#include "AutostartProgram.h"
#include "SignalQuitter.h"
#include "SoftKeypadSetup.h"
#include "UtilsHelper.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
#ifdef PANEL_HOST_BUILD
    // A PC build works on a folder standing for the board, never on the PC's own /tmp, /logs or /etc.
    if (UtilsHelper::panelRoot().isEmpty()) {
        std::fprintf(stderr, "PanelAutoStart: PANEL_ROOT is not set; a host build runs only on a panel root "
                             "folder (see README)\n");
        return 2;
    }
#endif
    const QString programPath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QCoreApplication::setApplicationName(QFileInfo(programPath).fileName());
    AutostartProgram program(programPath);
    program.beforeApplication();
    SoftKeypad::prepareEnvironment(QFileInfo(programPath).path());
    QApplication app(argc, argv);
    // Before anything that waits: a stop asked for during start-up still ends in the shut-down order.
    SignalQuitter quitter;
    program.withApplication(app);
    const int code = quitter.hasQuitRequest() ? 0 : app.exec();
    return program.shutDown(code);
}
