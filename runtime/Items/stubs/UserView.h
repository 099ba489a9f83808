#ifndef USERVIEW_H
#define USERVIEW_H

#include <QWidget>

// Not built yet: the user view. An empty widget, so that screens holding it
// load whole.
class UserView : public QWidget
{
    Q_OBJECT

public:
    explicit UserView(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
};

#endif
