#ifndef CONTROLBUTTON_H
#define CONTROLBUTTON_H

#include "HPushButton.h"

// A control key (Enter, backspace, Shift, ...). An Enter key presses plainly:
// it hides its panel while held, so a lock would never be cleared.
class ControlButton : public HPushButton
{
    Q_OBJECT

public:
    explicit ControlButton(QWidget *parent = nullptr, bool plainPress = false);
    ControlButton(const QString &text, QWidget *parent = nullptr, bool plainPress = false);

    bool plainPress() const { return m_plainPress; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const bool m_plainPress;
};

#endif
