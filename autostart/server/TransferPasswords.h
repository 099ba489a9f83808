#ifndef TRANSFERPASSWORDS_H
#define TRANSFERPASSWORDS_H

// Hands the four transfer passwords ("/password/local", "/password/upload",
// "/password/download", "/password/uploadHistory", users 0 to 3) to the
// PC-tool link as verifiers. A clear value is stored as its digest first; one
// over 20 characters is left as it is and refuses that user (logged, never
// the value). No clear text is kept. A password still at a value the panel
// ships with (the log-in default, a new user's "DefaultUserPassword") refuses
// its user on every link until it is changed at the panel.
void loadTransferPasswords();

#endif
