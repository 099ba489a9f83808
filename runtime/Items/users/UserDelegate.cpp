/*
 * Draws a "..." button in the password column and opens a modal dialog for that row when the
 * button is clicked or a key is pressed. paint and editorEvent each measure from the cell's right
 * edge, so moving the button means changing both. createEditor blocks inline editing in that
 * column, while other columns keep the base behaviour.
 */
#include "UserDelegate.h"

#include "HMIMetaInfo.h"
#include "QSSPushButton.h"
#include "UserDialog.h"
#include "UserModel.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

UserDelegate::UserDelegate(QObject *parent)
    : QItemDelegate(parent)
    , m_buttonPainter(std::make_unique<QSSPushButton>())
{
}

// Defined here because the header only forward-declares QSSPushButton, and unique_ptr needs the
// complete type to delete it.
UserDelegate::~UserDelegate() = default;

void UserDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QItemDelegate::paint(painter, option, index);
    if (index.column() != UserModel::PasswordColumn)
        return;
    QStyleOptionButton button;
    button.rect = QRect(QPoint(option.rect.right() - 33, option.rect.top() + 2),
                        QPoint(option.rect.right() - 2, option.rect.bottom() - 2));
    button.text = QStringLiteral("...");
    button.state = QStyle::State_Enabled;
    button.palette = option.palette;
    if (auto *view = qobject_cast<const QWidget *>(parent()))
        button.fontMetrics = view->fontMetrics();
    // The member button lends its style and is passed as the widget, so one button serves every
    // row.
    m_buttonPainter->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_buttonPainter.get());
}

QWidget *UserDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() == UserModel::PasswordColumn)
        return nullptr;
    return QItemDelegate::createEditor(parent, option, index);
}

bool UserDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (index.column() != UserModel::PasswordColumn || !(option.state & QStyle::State_Enabled)
        || !(index.flags() & Qt::ItemIsEnabled))
        return QItemDelegate::editorEvent(event, model, option, index);
    bool open = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The click area starts 6 pixels left of the drawn button: with right() at 199 the button
        // spans 166 to 197, and clicks count from 160.
        open = mouse->button() == Qt::LeftButton && mouse->pos().x() >= option.rect.right() - 39
               && option.rect.contains(mouse->pos());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        open = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!open)
        return QItemDelegate::editorEvent(event, model, option, index);
    auto *users = qobject_cast<UserModel *>(model);
    // With another model type the event is still reported as handled, but no dialog opens.
    if (!users)
        return true;
    const QPointer<UserDelegate> self(this);
    UserDialog dialog(users, HMIMetaInfo::mainWidget());
    dialog.loadUser(index.row());
    const int type = HMIMetaInfo::deviceType();
    if (type == 16 || type == 4)
        dialog.setFixedSize(350, 250);
    dialog.exec();
    return true;
}
