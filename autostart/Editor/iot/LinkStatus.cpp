/*
 * Creates a link row's items once, so the pointers from item() stay the same while setTexts()
 * changes only their text.
 */
#include "LinkStatus.h"

#include <QtWidgets/QTableWidgetItem>

LinkStatus::LinkStatus(QObject *parent)
    : QObject(parent)
{
    for (auto &item : m_items)
        item = std::make_unique<QTableWidgetItem>();
}

// Defined here because the header only forward-declares QTableWidgetItem, and unique_ptr needs the
// whole type to delete it.
LinkStatus::~LinkStatus() = default;

void LinkStatus::setTexts(const QString &name, const QString &address, const QString &status)
{
    m_items[Name]->setText(name);
    m_items[Address]->setText(address);
    m_items[Status]->setText(status);
}

QTableWidgetItem *LinkStatus::item(int column) const
{
    return m_items.at(size_t(column)).get();
}
