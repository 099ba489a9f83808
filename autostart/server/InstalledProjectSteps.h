#ifndef INSTALLEDPROJECTSTEPS_H
#define INSTALLEDPROJECTSTEPS_H

class MainWidget;

// What the supervisor sets anew once a new project is in place and before
// the runtime starts on it: the project's time zone, the transfer passwords
// and upload switch, its rotation (with a calibration where the touch needs
// one) and screen saver; its own widgets out of the runtime's way (the main
// widget hidden, an open question of the settings panel rejected); and the
// board's temporary folder cleared as before every runtime start.
class InstalledProjectSteps
{
public:
    InstalledProjectSteps() = delete;

    // `widget` may be null (no display yet): the widget steps are skipped.
    static void run(MainWidget *widget);
};

#endif
