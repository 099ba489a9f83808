#ifndef PASSWORDLINEEDIT_H
#define PASSWORDLINEEDIT_H

#include <QtWidgets/QLineEdit>

// The settings pages' password editor: no context menu (nothing to copy out),
// and each key is taken with the echo switched to Normal for that one key, so
// that the input method's composing sees the plain character.
class PasswordLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit PasswordLineEdit(QWidget *parent = nullptr);

    // Echo Password, digits only, at most `maxLength` characters.
    void setDigitsOnly(int maxLength);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif
