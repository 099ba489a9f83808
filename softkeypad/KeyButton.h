#ifndef KEYBUTTON_H
#define KEYBUTTON_H

#include "HPushButton.h"

// A character key; the style sheets address it by this class name.
class KeyButton : public HPushButton
{
    Q_OBJECT

public:
    using HPushButton::HPushButton;
};

#endif
