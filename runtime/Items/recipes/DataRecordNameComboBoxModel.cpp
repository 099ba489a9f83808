/*
 * Presents a vector of data records as a flat model of one column. Texts are not cached:
 * displayName works them out at each read, from the record itself or from the view's recipe id,
 * translated texts and tag values. Methods with a notify or reset argument leave it to the caller
 * whether views are told; with false, the records change without any model signal.
 */
#include "DataRecordNameComboBoxModel.h"

#include "HMIService.h"
#include "RecipeManager.h"
#include "RecipeView.h"

#include <QtCore/QRegularExpression>

DataRecordNameComboBoxModel::DataRecordNameComboBoxModel(RecipeView *view, QObject *parent)
    : QAbstractItemModel(parent)
    , m_view(view)
{
}

QModelIndex DataRecordNameComboBoxModel::index(int row, int column, const QModelIndex &) const
{
    // The row is not checked here; displayName and dataRecordId check it when the index is read.
    return createIndex(row, column, quintptr(row));
}

QModelIndex DataRecordNameComboBoxModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int DataRecordNameComboBoxModel::rowCount(const QModelIndex &) const
{
    return m_records.size();
}

int DataRecordNameComboBoxModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DataRecordNameComboBoxModel::data(const QModelIndex &index, int role) const
{
    if (index.column() != 0)
        return QVariant();
    if (role == Qt::DisplayRole)
        return displayName(index.row());
    // QComboBox::currentData() asks for this role by default, so a selector on this model gets the
    // record's id.
    if (role == Qt::UserRole)
        return dataRecordId(index.row());
    return QVariant();
}

bool DataRecordNameComboBoxModel::removeRows(int row, int count, const QModelIndex &)
{
    if (row < 0 || row >= m_records.size() || count < 1)
        return false;
    beginResetModel();
    // The count is cut to what is left: with 5 records, row 3 and count 4, two records go.
    m_records.remove(row, qMin(count, m_records.size() - row));
    endResetModel();
    return true;
}

void DataRecordNameComboBoxModel::addDataRecord(int id, const QString &displayName, const QString &name, bool notify)
{
    const int row = m_records.size();
    if (notify)
        beginInsertRows(QModelIndex(), row, row);
    m_records.append(DataRecordName{ id, displayName, name });
    if (notify)
        endInsertRows();
}

void DataRecordNameComboBoxModel::appendNewDataRecord(const QString &name, bool notify)
{
    // Counts on from the last record, not from the highest id: after ids 3, 9, 5 comes 6. An empty
    // list starts at 1.
    const int id = m_records.isEmpty() ? 1 : m_records.last().id + 1;
    addDataRecord(id, name, QString(), notify);
}

void DataRecordNameComboBoxModel::clearDataRecords(bool reset)
{
    // An empty list sends no reset, even when one was asked for.
    if (m_records.isEmpty())
        return;
    if (reset)
        beginResetModel();
    m_records.clear();
    if (reset)
        endResetModel();
}

void DataRecordNameComboBoxModel::resetDataRecords(const QVector<DataRecordName> &records)
{
    beginResetModel();
    m_records = records;
    endResetModel();
}

int DataRecordNameComboBoxModel::dataRecordId(int row) const
{
    // Row -1, a combo box without a selection, gives id -1.
    return row >= 0 && row < m_records.size() ? m_records.at(row).id : -1;
}

int DataRecordNameComboBoxModel::rowOfId(int id) const
{
    for (int row = 0; row < m_records.size(); ++row) {
        if (m_records.at(row).id == id)
            return row;
    }
    return -1;
}

int DataRecordNameComboBoxModel::rowOfText(const QString &text) const
{
    for (int row = 0; row < m_records.size(); ++row) {
        // Compares the text as shown, so each row tried may cost a translation and tag reads; of
        // equal texts the first row wins.
        if (displayName(row) == text)
            return row;
    }
    return -1;
}

QString DataRecordNameComboBoxModel::displayName(int row) const
{
    if (row < 0 || row >= m_records.size())
        return QString();
    const DataRecordName &record = m_records.at(row);
    QString text = record.displayName;
    // A stored display name is returned as it is, without resolving any tag references.
    if (text.isEmpty() && m_view) {
        HMIService *s = HMIService::getHMIService();
        // Without a recipe id but with a recipe tag, the id is taken from the tag and stored in
        // the view, so reading a name can change the view.
        if (m_view->recipeId() == -1 && m_view->recipeTagId() != -1 && s)
            m_view->setRecipeIdQuietly(s->tagValue(m_view->recipeTagId()).toInt());
        const int recipe = m_view->recipeId();
        // The text is looked up by record id but the tag map by row: recipe 2 with record 5 in row
        // 0 uses "D_2_5_DisplayName" and "2_0".
        text = RecipeManager::viewText(QStringLiteral("D_%1_%2_DisplayName").arg(recipe).arg(record.id));
        const QString key = QStringLiteral("%1_%2").arg(recipe).arg(row);
        const QMap<QString, int> map = s ? s->getRecipeTextMap(key) : QMap<QString, int>();
        // Without a map the service resolves the references, and it is asked only if the text
        // holds one, such as "@12>". With a map, each key found in the text is replaced by the
        // value of its tag.
        if (map.isEmpty()) {
            static const QRegularExpression reference(QStringLiteral("@[0-9]*>"));
            if (s && text.contains(reference))
                text = s->fromDataRecordTagValue(text, key).toString();
        } else {
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                const QString value = s->tagValue(it.value()).toString();
                // A tag whose connection is down shows "#####": it names nothing.
                text.replace(it.key(), value == QLatin1String("#####") ? QString() : value);
            }
        }
    }
    return text.isEmpty() ? record.name : text;
}
