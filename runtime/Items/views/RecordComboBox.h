#ifndef RECORDCOMBOBOX_H
#define RECORDCOMBOBOX_H

#include "QSSComboBox.h"

// The data-log selector: tells its view before the popup opens, so the list
// is fresh when the operator sees it.
class RecordComboBox : public QSSComboBox
{
    Q_OBJECT

public:
    explicit RecordComboBox(QWidget *parent = nullptr);

    void showPopup() override;

signals:
    void sgnl_showPopup();
};

#endif
