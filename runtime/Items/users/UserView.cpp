/*
 * Shows the users in a table and lets the corner button add or remove them. updateView() hides the
 * rows the logged-on user may not see, and updateAllViews() repeats that for the views listed in
 * s_views. One flag, m_deleteMode, drives the corner button: pressing a row header sets it, a
 * change of the current index clears it, slot_cornerBtnClicked() acts on it and eventFilter()
 * paints a plus or a minus from it.
 */
#include "UserView.h"

#include "HMIMetaInfo.h"
#include "RuntimePictures.h"
#include "UserDelegate.h"
#include "UserModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

// Holds the live views without owning them: the constructor appends each one and the destructor
// takes it out, so that updateAllViews() does not call a deleted view.
QList<UserView *> UserView::s_views;

UserView::UserView(QWidget *parent)
    : QSSTableView(parent)
{
    verticalHeader()->hide();
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(36);
    horizontalHeader()->setHighlightSections(false);
    setTabKeyNavigation(false);

    initRuntimePictures();
    // QTableView has no accessor for its corner button, so it is picked out as a child. The
    // disconnect() removes the base class's select-all on a click, which would otherwise happen
    // alongside the add or remove.
    m_cornerButton = findChild<QAbstractButton *>();
    if (m_cornerButton) {
        disconnect(m_cornerButton, nullptr, this, nullptr);
        m_cornerButton->setText(QStringLiteral("2048"));
        m_cornerButton->installEventFilter(this);
        const int width = fontMetrics().horizontalAdvance(QStringLiteral("2048")) + 12;
        verticalHeader()->setMinimumWidth(qMax(width, QApplication::globalStrut().width()));
        connect(m_cornerButton, &QAbstractButton::clicked, this, &UserView::slot_cornerBtnClicked);
    }
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, &UserView::slot_sectionPressed);

    // The model has to be set first, because hiding or sizing a column has an effect only on
    // sections the header already has. The hidden id column is still read by userIdAt().
    setModel(userModel());
    setItemDelegate(new UserDelegate(this));
    for (int column : { int(UserModel::IdColumn), int(UserModel::CommentColumn), int(UserModel::ChangeableColumn) })
        setColumnHidden(column, true);
    setColumnWidth(UserModel::PasswordColumn, 150);
    setColumnWidth(UserModel::LogoffColumn, 150);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    const int type = HMIMetaInfo::deviceType();
    if (type == 16 || type == 4)
        setMinimumWidth(270);
    else
        setMinimumSize(360, 200);
    if (type != 5 && type != 9 && type != 13 && HMIMetaInfo::screenSize().isValid())
        setMaximumSize(HMIMetaInfo::screenSize());
    retranslateHeaders();
    s_views.append(this);
    updateAllViews();
}

UserView::~UserView()
{
    s_views.removeAll(this);
}

void UserView::updateAllViews()
{
    for (UserView *view : qAsConst(s_views))
        view->updateView();
}

int UserView::userIdAt(int row) const
{
    return model() ? model()->index(row, UserModel::IdColumn).data(Qt::EditRole).toInt() : 0;
}

void UserView::updateView()
{
    auto *users = qobject_cast<UserModel *>(model());
    if (!users)
        return;
    verticalHeader()->hide();
    const int current = users->currentUserId();
    const int currentGrade = users->currentUserGrade();
    const int rows = users->rowCount();
    if (current == 0) {
        for (int row = 0; row < rows; ++row)
            setRowHidden(row, true);
        if (rows > 1 && currentIndex().column() > 0)
            setCurrentIndex(users->index(rows - 1, currentIndex().column()));
        if (!hasFocus())
            clearSelection();
        return;
    }
    const bool manager = users->currentHasUserManagementRight();
    // Only user 1, while holding the management right, gets the vertical header, and the corner
    // button shows only along with it.
    if (manager && current == 1) {
        verticalHeader()->show();
        for (int row = 0; row < rows; ++row)
            setRowHidden(row, false);
        return;
    }
    for (int row = 0; row < rows; ++row) {
        const int id = userIdAt(row);
        const bool rowManager = users->hasUserManagementRight(id);
        // A manager sees non-managers, and managers of at least the same grade; anyone else sees
        // their own row and non-managers of a higher grade. For a current grade of 5 without the
        // right, a non-manager at 6 is shown and another at 5 is hidden.
        bool shown;
        if (manager)
            shown = !rowManager || users->userGrade(id) >= currentGrade;
        else
            shown = id == current || (users->userGrade(id) > currentGrade && !rowManager);
        setRowHidden(row, !shown);
    }
}

void UserView::slot_sectionPressed(int logicalIndex)
{
    if (logicalIndex == -1)
        return;
    m_deleteMode = true;
    if (m_cornerButton)
        m_cornerButton->update();
}

void UserView::slot_cornerBtnClicked()
{
    auto *users = qobject_cast<UserModel *>(model());
    if (!users)
        return;
    if (!m_deleteMode) {
        if (users->currentHasUserManagementRight() && users->addUser())
            setCurrentIndex(users->index(users->rowCount() - 1, UserModel::NameColumn));
    } else {
        const int row = currentIndex().row();
        const int id = userIdAt(row);
        // User 1 and the logged-on user are not removed, nor is anything without a current row;
        // the click then only takes the button back to adding.
        if (row < 0 || id == 1 || id == users->currentUserId()) {
            m_deleteMode = false;
        } else {
            users->removeUserAt(row);
            if (row >= 1) {
                // The row above becomes current, so repeated clicks remove users upwards: after
                // row 4, row 3 is next. qMax() moves a column of -1 or 0 to 1. Row 0 has none
                // above it, and the button returns to adding.
                setCurrentIndex(users->index(row - 1, qMax(currentIndex().column(), 1)));
                m_deleteMode = true; // the change of the current index ended it
            } else {
                m_deleteMode = false;
            }
        }
    }
    if (m_cornerButton)
        m_cornerButton->update();
}

bool UserView::eventFilter(QObject *watched, QEvent *event)
{
    // Only paint events of the enabled corner button are handled here. Returning true at the end
    // keeps the button from painting itself, so its "2048" text does not appear.
    if (watched != m_cornerButton || event->type() != QEvent::Paint || !m_cornerButton->isEnabled())
        return QSSTableView::eventFilter(watched, event);
    QPainter painter(m_cornerButton);
    QStyleOptionHeader option;
    option.initFrom(m_cornerButton);
    option.state |= m_cornerButton->isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    option.rect = m_cornerButton->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    // The header style leaves its painter state behind: the icon did not show over it.
    painter.save();
    m_cornerButton->style()->drawControl(QStyle::CE_Header, &option, &painter, m_cornerButton);
    painter.restore();
    const QPixmap icon(m_deleteMode ? QStringLiteral(":/images/item_minus.png") : QStringLiteral(":/images/item_plus.png"));
    if (!icon.isNull()) {
        QSize size = icon.size();
        if (size.width() > option.rect.width() || size.height() > option.rect.height())
            size.scale(option.rect.size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size, option.rect), icon);
    } else {
        painter.drawText(option.rect, Qt::AlignCenter, m_deleteMode ? QStringLiteral("-") : QStringLiteral("+"));
    }
    return true;
}

void UserView::mousePressEvent(QMouseEvent *event)
{
    auto *users = qobject_cast<UserModel *>(model());
    // While nobody is logged on, updateView() keeps the rows hidden, so a press finds no valid
    // index. It is used up by the logon and not passed to the base class.
    if (event->button() == Qt::LeftButton && !indexAt(event->pos()).isValid() && users
        && users->currentUserId() == 0 && users->currentGroupNumber() == 0) {
        users->showLogonDialog(-1);
        return;
    }
    QSSTableView::mousePressEvent(event);
}

void UserView::focusInEvent(QFocusEvent *event)
{
    QSSTableView::focusInEvent(event);
    // focusOutEvent() drops the selection but not the current index, which is what lets the row be
    // selected again here.
    if (currentIndex().isValid()) {
        clearSelection();
        selectRow(currentIndex().row());
    }
}

void UserView::focusOutEvent(QFocusEvent *event)
{
    QSSTableView::focusOutEvent(event);
    clearSelection();
}

void UserView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateHeaders();
    } else if (event->type() == QEvent::FontChange) {
        if (m_cornerButton)
            m_cornerButton->setFont(font());
        horizontalHeader()->setFont(font());
        verticalHeader()->setFont(font());
        horizontalHeader()->setFixedHeight(fontMetrics().height() + 10);
    }
    QSSTableView::changeEvent(event);
}

void UserView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Ends delete mode on each move, so that a minus armed for one row does not carry over to
    // another. slot_cornerBtnClicked() sets the flag again after its own move.
    m_deleteMode = false;
    if (m_cornerButton)
        m_cornerButton->update();
    QSSTableView::currentChanged(current, previous);
}

void UserView::retranslateHeaders()
{
    if (!model())
        return;
    // The texts are stored in the model, not in the view, so they have to be set again after a
    // language change.
    const QList<QPair<int, const char *>> headers{ { UserModel::NameColumn, QT_TR_NOOP("Name") },
                                                   { UserModel::PasswordColumn, QT_TR_NOOP("Password") },
                                                   { UserModel::GroupColumn, QT_TR_NOOP("Group") },
                                                   { UserModel::LogoffColumn, QT_TR_NOOP("Logoff Time(min)") },
                                                   { UserModel::GradeColumn, QT_TR_NOOP("User Grade") } };
    for (const auto &header : headers)
        model()->setHeaderData(header.first, Qt::Horizontal, tr(header.second), Qt::EditRole);
}

void UserView::setViewPalette(const QPalette &palette)
{
    setPalette(palette);
    viewport()->setPalette(palette);
}

QPalette UserView::tableHeaderPalette() const
{
    return horizontalHeader()->palette();
}

void UserView::setTableHeaderPalette(const QPalette &palette)
{
    horizontalHeader()->setPalette(palette);
    verticalHeader()->setPalette(palette);
    viewport()->update();
}

void UserView::setViewStyleSheet(const QString &sheet)
{
    setStyleSheet(sheet);
}
