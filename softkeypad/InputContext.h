#ifndef INPUTCONTEXT_H
#define INPUTCONTEXT_H

#include <QObject>

class QWidget;

// Stand-in for the soft keyboard's input context until the soft keyboard is
// built: it shows no keyboard.
class InputContext : public QObject
{
    Q_OBJECT

public:
    explicit InputContext(QWidget *view, QObject *parent = nullptr);

    // The small keyboard of the 480 x 272 panels.
    void setSmallStyle() { m_smallStyle = true; }
    bool isSmallStyle() const { return m_smallStyle; }
    QWidget *view() const { return m_view; }

private:
    QWidget *m_view;
    bool m_smallStyle = false;
};

#endif
