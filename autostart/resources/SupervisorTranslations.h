#ifndef SUPERVISORTRANSLATIONS_H
#define SUPERVISORTRANSLATIONS_H

// Makes the supervisor's catalogues (":/translations/zh_CN.qm" and
// ":/translations/zh_TW.qm", compiled from autostart/translations at build
// time) reachable: they live in the static core library, whose resources a
// program sees only once registered. Calling it again registers nothing twice.
void initSupervisorTranslations();

#endif
