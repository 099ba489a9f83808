#ifndef HPUSHBUTTON_H
#define HPUSHBUTTON_H

#include <QPushButton>

// A key of the soft keyboard. A second finger on a key that is still held
// must not type it again: a press is ignored while the key's press lock is set.
class HPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit HPushButton(QWidget *parent = nullptr);
    HPushButton(const QString &text, QWidget *parent = nullptr);

    bool pressLock() const { return m_pressLock; }
    // Lets go of the key whatever the fingers did: a hidden panel must not
    // show a key pressed when it opens again.
    void releaseKey();
    // No longer drawn as under the pointer.
    void dropHover();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

    bool m_pressLock = false;
};

#endif
