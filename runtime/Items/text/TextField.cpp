#include "TextField.h"

#include "ItemSupport.h"
#include "ItemType.h"

namespace {

QString &sharedLanguage()
{
    static QString language;
    return language;
}

} // namespace

TextField::TextField(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setFillStyle(0);
    setBrush(QBrush(QColor(236, 233, 216, 255), Qt::SolidPattern));
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
}

void TextField::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    updateIfVisible();
}

void TextField::setStyleSheet(const QString &styleSheet)
{
    m_styleSheet = styleSheet;
    setStyleSheetDirty(true);
}

void TextField::setTagId(int id)
{
    m_scrollEnabled = id == -1;
    AbstractItem::setTagId(id);
}

int TextField::type() const
{
    return ItemType::user(ItemType::TextField);
}

bool TextField::isScrollActive() const
{
    return m_direction != NoDirection && ItemSupport::sceneShowsItem(this) && m_scrollEnabled;
}

void TextField::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (!ItemSupport::sceneShowsItem(this))
        return;
    bool ok = false;
    const int v = value.toInt(&ok);
    if (ok)
        m_scrollEnabled = v == 1;
}

void TextField::setCurrentI18n(const QString &language)
{
    sharedLanguage() = language;
}

QString TextField::currentI18n()
{
    return sharedLanguage();
}
