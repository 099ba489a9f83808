#ifndef SETIOTCARD_H
#define SETIOTCARD_H

#include <QWidget>

// Not built yet: the 4G card settings widget. An empty widget, so that screens holding it
// load whole.
class SetIotCard : public QWidget
{
    Q_OBJECT

public:
    explicit SetIotCard(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
};

#endif
