#ifndef SOFTKEYPADSETUP_H
#define SOFTKEYPADSETUP_H

#include <QString>

class QProcessEnvironment;

namespace SoftKeypad {

// Before the QApplication exists (Qt picks its input context in the
// application's constructor): QT_IM_MODULE=softkeypad unless the caller set
// another, and `programFolder` (which holds platforminputcontexts/) first on
// QT_PLUGIN_PATH.
void prepareEnvironment(const QString &programFolder);
// The same for a child program's environment.
void prepareEnvironment(QProcessEnvironment &environment, const QString &programFolder);
// The folder of this process's program, read before QCoreApplication exists.
QString programFolder();

} // namespace SoftKeypad

#endif
