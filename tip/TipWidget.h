#ifndef TIPWIDGET_H
#define TIPWIDGET_H

#include <QWidget>

class QLabel;

// The full-screen notice of why a download was refused: the panel model
// ("-platform" or no argument) or the project's major version ("-version")
// does not match; any other argument leaves the text empty. "Ok" ends the
// program. A quiet panel (AutoTest.ini, /Mode/IsQuiet) is not told of a
// version mismatch: the program ends before anything shows.
class TipWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TipWidget(const QString &argument, QWidget *parent = nullptr);

    // The quiet version case: nothing to show, the program ends.
    bool endsAtOnce() const { return m_endsAtOnce; }
    QString message() const;

    // "/Mode/IsQuiet" of the board's AutoTest.ini; false without the file.
    static bool isQuietMode();
    // Full screen, also where no window manager takes the full-screen hint.
    void showOnScreen();

public slots:
    void slot_quit();

private:
    QLabel *m_label = nullptr;
    bool m_endsAtOnce = false;
};

#endif
