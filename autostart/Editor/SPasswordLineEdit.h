#ifndef SPASSWORDLINEEDIT_H
#define SPASSWORDLINEEDIT_H

#include "PasswordLineEdit.h"

// The password editor of the download-password prompt (the same handling as
// the settings pages' editor).
class SPasswordLineEdit : public PasswordLineEdit
{
public:
    using PasswordLineEdit::PasswordLineEdit;
};

#endif
