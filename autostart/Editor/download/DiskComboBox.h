#ifndef DISKCOMBOBOX_H
#define DISKCOMBOBOX_H

#include <QtWidgets/QComboBox>

// The import and export page's disk selector: row 0 is the prompt "please
// select device", which the opened list does not offer again.
class DiskComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DiskComboBox(QWidget *parent = nullptr);
    ~DiskComboBox() override;

    void showPopup() override;
};

#endif
