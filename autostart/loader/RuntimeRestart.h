#ifndef RUNTIMERESTART_H
#define RUNTIMERESTART_H

// The pull request: a process-wide atomic flag that asks the pull thread to
// bring PanelRuntime back. The loader's start clears it; the pull thread
// clears it when it gives up.
void requestRuntimeRestart();
void cancelRuntimeRestart();
bool runtimeRestartRequested();
// Clears the board's temporary folder as a start does, then requests a
// restart (the "start runtime" of a finished transfer).
void restartRuntime();

#endif
