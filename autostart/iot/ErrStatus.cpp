#include "ErrStatus.h"

#include <QtWidgets/QTableWidgetItem>

ErrStatus::ErrStatus(QObject *parent)
    : QObject(parent)
{
    for (auto &item : m_items)
        item = std::make_unique<QTableWidgetItem>();
}

// A table still holding an item lets it go when the item is deleted.
ErrStatus::~ErrStatus() = default;

void ErrStatus::setTexts(const QString &number, const QString &text, const QString &raised, const QString &cleared)
{
    m_items[Number]->setText(number);
    m_items[Text]->setText(text);
    m_items[Raised]->setText(raised);
    m_items[Cleared]->setText(cleared);
}

void ErrStatus::setClearTime(const QString &cleared)
{
    m_items[Cleared]->setText(cleared);
}

QTableWidgetItem *ErrStatus::item(int column) const
{
    return m_items.at(size_t(column)).get();
}
