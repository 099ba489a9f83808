/*
 * Opens, fills and commits the editors of the value column and leaves the other columns to
 * QItemDelegate. createEditor first asks the rights check, then reads the element's tag id, type
 * and decimals from other columns of the same row to set up the editor. setModelData hands the
 * text to the entry model, whose answer decides whether a warning box is queued. The validators
 * sit in a cache shared by all delegates.
 */
#include "EntryDelegate.h"

#include "EntryLineEdit.h"
#include "EntryTableModel.h"
#include "EntryValidators.h"
#include "HMIMetaInfo.h"
#include "QSSMessageBox.h"
#include "QLongLongValidator.h"
#include "TagDataType.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QDoubleValidator>

#include <limits>

namespace {

// The integer types and their ranges.
bool entryIntegerRange(int type, qlonglong *bottom, qlonglong *top)
{
    // The bounds are written only when the result is true.
    switch (type) {
    case TagType_Int8: *bottom = -128; *top = 127; return true;
    case TagType_UInt8: *bottom = 0; *top = 255; return true;
    case TagType_Int16: *bottom = -32768; *top = 32767; return true;
    case TagType_UInt16: *bottom = 0; *top = 65535; return true;
    case TagType_Int32: *bottom = std::numeric_limits<qint32>::min(); *top = std::numeric_limits<qint32>::max(); return true;
    case TagType_UInt32: *bottom = 0; *top = std::numeric_limits<quint32>::max(); return true;
    case TagType_Int64: *bottom = std::numeric_limits<qint64>::min(); *top = std::numeric_limits<qint64>::max(); return true;
    // The validator's range is signed: the upper half of uint64 is not typed.
    case TagType_UInt64: *bottom = 0; *top = std::numeric_limits<qint64>::max(); return true;
    default: return false;
    }
}

// Validators outlive every editor: the application owns them.
QValidator *sharedEntryValidator(QHash<int, QPointer<QValidator>> &cache, int key, const std::function<QValidator *()> &make)
{
    // This reference points into the hash, so make() must not add entries to the same cache.
    QPointer<QValidator> &slot = cache[key];
    // The QPointer turns null if the validator has been deleted, and a new one is then made under
    // the same key.
    if (!slot) {
        slot = make();
        slot->setParent(QCoreApplication::instance());
    }
    return slot;
}

} // namespace

EntryDelegate::EntryDelegate(EntryTableModel *model, QObject *parent)
    : QItemDelegate(parent)
    , m_model(model)
{
}

QValidator *EntryDelegate::validatorFor(int tagType, int decimals)
{
    static QHash<int, QPointer<QValidator>> cache;
    // These types take free text; a null validator lets the editor accept any input.
    if (tagType == 10 || tagType == 14)
        return nullptr;
    if (tagType == 11)
        return EntryValidators::dateTime();
    qlonglong bottom = 0;
    qlonglong top = 0;
    // Integers without decimals take whole numbers of their type only.
    if (decimals == 0 && entryIntegerRange(tagType, &bottom, &top))
        return sharedEntryValidator(cache, tagType, [bottom, top] { return new QLongLongValidator(bottom, top); });
    // One validator under key 0 serves all the remaining combinations, whatever their decimals.
    return sharedEntryValidator(cache, 0, [] {
        auto *validator = new QDoubleValidator(-3.402823e+38, 3.402823e+38, 1000);
        // Standard notation refuses exponents, so "1e5" cannot be entered.
        validator->setNotation(QDoubleValidator::StandardNotation);
        return validator;
    });
}

QWidget *EntryDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != EntryTableModel::ValueColumn)
        return QItemDelegate::createEditor(parent, option, index);
    // A null editor means the view opens none and the cell stays as it is.
    if (m_rightsCheck && !m_rightsCheck())
        return nullptr;
    const QModelIndex row = index.sibling(index.row(), 0);
    // Read through the index's own model, so the columns belong to the row being edited.
    const int tagId = index.model()->index(row.row(), EntryTableModel::TagColumn).data().toInt();
    const int type = index.model()->index(row.row(), EntryTableModel::TypeColumn).data().toInt();
    const int decimals = index.model()->index(row.row(), EntryTableModel::DecimalsColumn).data().toInt();
    auto *editor = new EntryLineEdit(tagId, parent);
    editor->setDecimals(decimals);
    // Asks an on-screen keyboard for its number layout; it is a hint, and the validator does the
    // restricting.
    if (type != 10 && type != 11 && type != 14)
        editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    editor->setValidator(validatorFor(type, decimals));
    return editor;
}

void EntryDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // An editor that is no line edit is left to the base class, even in the value column.
    if (index.column() != EntryTableModel::ValueColumn || !edit) {
        QItemDelegate::setEditorData(editor, index);
        return;
    }
    edit->setText(index.data().toString());
}

void EntryDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (index.column() != EntryTableModel::ValueColumn || !edit) {
        QItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (!m_model)
        return;
    // The text goes to m_model and not to the model argument, so the index has to be one of
    // m_model's.
    const EntryTableModel::CellEntry entry = m_model->setCellText(index, edit->text());
    // An accepted or unchanged value ends here without a message; the other answers are explained
    // to the user.
    if (entry == EntryTableModel::CellEntry::Taken || entry == EntryTableModel::CellEntry::Unchanged)
        return;
    // Said once the editor is closed: a box of its own within the table's
    // commit would run the view's events while the editor goes.
    QString why = QCoreApplication::translate("NumberIOField", "The input value exceeds limit!");
    if (entry == EntryTableModel::CellEntry::NotADateTime) {
        why = tr("Enter the date and time as yyyy-MM-dd hh:mm:ss.");
    } else {
        const int row = index.row();
        const int tagId = index.model()->index(row, EntryTableModel::TagColumn).data().toInt();
        const int decimals = index.model()->index(row, EntryTableModel::DecimalsColumn).data().toInt();
        // Adds the permitted range on a second line, for example "Min:0 Max:255".
        why += QLatin1Char('\n') + EntryLineEdit::limitsText(tagId, decimals);
    }
    // Copied now because the editor may be gone when the queued call runs; the lambda holds its
    // own copies.
    const QString entered = edit->text();
    // The delegate is the call's context: if it is destroyed first, the box is not shown. The cast
    // is needed because this method is const and invokeMethod takes a non-const object.
    QMetaObject::invokeMethod(
        const_cast<EntryDelegate *>(this),
        [entered, why] {
            QSSMessageBox box(QSSMessageBox::Warning, QCoreApplication::translate("NumberIOField", "Information"),
                              QStringLiteral("\"%1\": ").arg(entered) + why, HMIMetaInfo::mainWidget());
            box.exec();
        },
        Qt::QueuedConnection);
}
