#include "DiskComboBox.h"

#include <QtWidgets/QListView>

DiskComboBox::DiskComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // A list view of our own: the style's default popup may not hide rows.
    setView(new QListView(this));
}

DiskComboBox::~DiskComboBox() = default;

void DiskComboBox::showPopup()
{
    if (count() > 0) {
        if (auto *list = qobject_cast<QListView *>(view()))
            list->setRowHidden(0, true);
    }
    QComboBox::showPopup();
}
