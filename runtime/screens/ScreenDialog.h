#ifndef SCREENDIALOG_H
#define SCREENDIALOG_H

#include "QSSDialog.h"

class ScreenView;

// The popup window of popup screens: a styled dialog holding a screen view.
class ScreenDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit ScreenDialog(QWidget *parent = nullptr);

    ScreenView *view() const { return m_view; }

private:
    ScreenView *m_view;
};

#endif
