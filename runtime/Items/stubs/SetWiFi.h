#ifndef SETWIFI_H
#define SETWIFI_H

#include <QWidget>

// Not built yet: the Wi-Fi settings widget. An empty widget, so that screens holding it
// load whole.
class SetWiFi : public QWidget
{
    Q_OBJECT

public:
    explicit SetWiFi(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
};

#endif
