#ifndef NUMBERINPUTPANEL_H
#define NUMBERINPUTPANEL_H

#include "BaseInputPanel.h"

class ControlButton;
class KeyButton;
class QButtonGroup;
class QLabel;
class QPushButton;

// The number keyboard: digits, sign, point, backspace, clear and Enter, with
// the field's limit text above the input line. Keys act on press.
class NumberInputPanel : public BaseInputPanel
{
    Q_OBJECT

public:
    explicit NumberInputPanel(InputContext *context, QWidget *parent = nullptr);

    void setTipText(const QString &text) override;
    void setPanelStyle(const QString &styleSheet) override;

    QLabel *limitLabel() const { return m_limitLabel; }
    QPushButton *key(int id) const;
    // The point and the sign key, offered only to an editor that takes them:
    // a key not offered looks greyed, and a tap on it is refused in words.
    void offerKeys(bool point, bool sign);
    bool offers(int id) const;

public slots:
    void slot_buttonClicked(int id);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void offerKey(int id, bool offered);
    void type(int id);

private:
    QLabel *m_limitLabel;
    ControlButton *m_bspKey;
    ControlButton *m_clearKey;
    ControlButton *m_enterKey;
    QButtonGroup *m_keyGroup;
};

#endif
