#ifndef ENTRYDELEGATE_H
#define ENTRYDELEGATE_H

#include <QtWidgets/QItemDelegate>

#include <functional>

class EntryTableModel;
class QValidator;

// Edits the value column of the recipe entries with an EntryLineEdit whose
// validator follows the element's type; the other columns as any delegate.
class EntryDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    EntryDelegate(EntryTableModel *model, QObject *parent = nullptr);

    // Asked before an editor opens (the view's rights check); none: allowed.
    void setRightsCheck(std::function<bool()> check) { m_rightsCheck = std::move(check); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The shared validator of an element type and decimals (null for texts);
    // made once per process, owned by the application.
    static QValidator *validatorFor(int tagType, int decimals);

private:
    EntryTableModel *m_model;
    std::function<bool()> m_rightsCheck;
};

#endif
