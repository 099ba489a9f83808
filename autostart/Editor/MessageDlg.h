#ifndef MESSAGEDLG_H
#define MESSAGEDLG_H

#include <QtWidgets/QDialog>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The supervisor's small modal box: a white rounded frame, a centred text
// and up to three buttons. Yes accepts, No and OK reject; Escape cannot
// close it.
class MessageDlg : public QDialog
{
    Q_OBJECT

public:
    // Modes of setMessage: which buttons show.
    enum Mode { Question = 0, Notice = 1, NoButtons = 2 };

    explicit MessageDlg(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Another mode keeps the buttons as they are and changes the text only.
    void setMessage(const QString &text, int mode);
    // The text centred both ways (as built), or left-aligned for long
    // messages of several lines; it stays so for the later messages.
    void setTextCentered(bool centered);
    QString text() const;
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *noButton() const { return m_no; }
    QPushButton *okButton() const { return m_ok; }

protected:
    // For the boxes with an input: the text line becomes a row [text, ...]
    // that the box fills with its input widgets.
    QHBoxLayout *makeInputRow();
    QVBoxLayout *boxLayout() const;
    QLabel *textLabel() const { return m_text; }

    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_text;
    QPushButton *m_yes;
    QPushButton *m_no;
    QPushButton *m_ok;
    QFrame *m_background;
};

#endif
