#ifndef USERDELEGATE_H
#define USERDELEGATE_H

#include <QItemDelegate>

#include <memory>

class QSSPushButton;

// The user editor's cells: the password cell carries a "..." button that
// opens the edit dialog for its row; no cell edits in place.
class UserDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit UserDelegate(QObject *parent = nullptr);
    ~UserDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    std::unique_ptr<QSSPushButton> m_buttonPainter;
};

#endif
