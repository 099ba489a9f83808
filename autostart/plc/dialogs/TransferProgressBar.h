#ifndef TRANSFERPROGRESSBAR_H
#define TRANSFERPROGRESSBAR_H

#include <QtWidgets/QWidget>

class QProgressBar;

// The progress window of a controller transfer: a bar half the screen wide,
// centred, frameless; it stays a moment after the end so the last value shows.
class TransferProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit TransferProgressBar(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    void setValue(int value);
    int value() const;
    int maximum() const;
    // Shows it unless it shows already.
    void showBar();
    // Hides it after the bar's wait (1 s).
    void hideLater();
    QProgressBar *bar() const { return m_bar; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(class QKeyEvent *event) override;

private:
    QProgressBar *m_bar;
};

#endif
