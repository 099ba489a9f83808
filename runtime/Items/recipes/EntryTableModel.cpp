/*
 * Holds the rows of one recipe's entry table on top of the layout's element list, where each
 * element's defaultValue doubles as the current value of its row. Values from a record or a tag
 * come in raw, are converted for display by setRowValue, and keep their raw form in m_raw; rowRaw
 * gives that form back when a record is saved or the tags are written. A layout load has to come
 * first, with keepDefaults straight after it, because both value vectors are sized and filled from
 * the fresh layout. The row setters send no notice themselves, so a bulk change ends with
 * valuesChanged.
 */
#include "EntryTableModel.h"

#include "HMIService.h"
#include "PanelDebug.h"
#include "RecipeDataRecord.h"
#include "RecipeManager.h"
#include "RecipeRecordStore.h"
#include "TagNode.h"
#include "WriteInfo.h"

#include <QtCore/QDateTime>
#include <QtGui/QColor>
#include <QtGui/QStandardItem>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <cmath>
#include <limits>

namespace {

constexpr int kEntryDateTimeType = RecipeElement::kDateTimeType;
// Gives 19 characters, as in "2024-05-01 08:30:00"; setCellText checks a typed date-time against
// that length.
const char kEntryDateTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

// Types whose raw value is a whole number scaled by the decimals. Types 7 and 8 are left out: they
// are numbers too, but carry their own fraction, so decimals decide just how many digits are
// shown.
bool entryScaledType(int type)
{
    return (type >= 1 && type <= 6) || type == 15 || type == 16;
}

bool entryNumberType(int type)
{
    return (type >= 1 && type <= 8) || type == 15 || type == 16;
}

// These types skip the numeric limit check in setCellText.
bool entryTextType(int type)
{
    return type == 10 || type == kEntryDateTimeType || type == 14;
}

HMIService *entryService()
{
    return HMIService::getHMIService();
}

// A date-time value as the entries show it; other values unchanged.
QVariant shownDateTime(const QVariant &value)
{
    if (value.type() == QVariant::DateTime)
        return value.toDateTime().toString(QLatin1String(kEntryDateTimeFormat));
    return value;
}

} // namespace

EntryTableModel::EntryTableModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_view(parent && parent->inherits("RecipeView") ? parent : nullptr)
{
    m_layout.elements.reserve(16);
}

EntryTableModel::~EntryTableModel()
{
    // The header items are made in setHeaderData and held by bare pointers in the two maps, so
    // they are freed here.
    qDeleteAll(m_horizontalHeaders);
    qDeleteAll(m_verticalHeaders);
}

QModelIndex EntryTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || !validRow(row) || column < 0)
        return QModelIndex();
    return createIndex(row, column, quintptr(row));
}

QModelIndex EntryTableModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int EntryTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children, which keeps a view from descending into
    // the cells.
    return parent.isValid() ? 0 : m_layout.elements.size();
}

int EntryTableModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

// The array suffix comes from the element's own name, not from the translation: a name "Temp[2]"
// translated as "Temperature" gives "Temperature[2]". The last bracket counts, and a name without
// one gives the plain translation.
QString EntryTableModel::displayName(int row) const
{
    if (!validRow(row))
        return QString();
    const RecipeElement &e = m_layout.elements.at(row);
    const QString text = RecipeManager::viewText(e.displayNameKey);
    const int bracket = e.name.lastIndexOf(QLatin1Char('['));
    if (bracket >= 0 && !text.isEmpty())
        return text + e.name.mid(bracket);
    return text;
}

QString EntryTableModel::valueText(int row) const
{
    return validRow(row) ? shownDateTime(m_layout.elements.at(row).defaultValue).toString() : QString();
}

// Answers just the display role and the grey text of cells that cannot be edited. An editor that
// asks for Qt::EditRole gets an empty value and has to use the display role or valueText.
QVariant EntryTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || !validRow(row))
        return QVariant();
    if (role == Qt::ForegroundRole) {
        if (!(flags(index) & Qt::ItemIsEditable))
            return QColor(128, 128, 128, 255);
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    const RecipeElement &e = m_layout.elements.at(row);
    switch (index.column()) {
    case NameColumn: return displayName(row);
    case ValueColumn: return shownDateTime(e.defaultValue);
    // value() gives an invalid QVariant for a row beyond the kept defaults, where at() would
    // assert.
    case DefaultColumn: return shownDateTime(m_defaults.value(row));
    case DecimalsColumn: return e.decimals;
    case TagColumn: return e.tagId;
    case TypeColumn: return e.tagType;
    case ArrayColumn: return e.arrayCount;
    case ElementColumn: return e.elementId;
    case NotesColumn: return RecipeManager::viewText(e.infotextKey);
    default: return QVariant();
    }
}

// The role is ignored, and the modified flag is left alone: setCellText is the way in that checks
// a typed value and sets the flag.
bool EntryTableModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    const int row = index.row();
    if (!validRow(row) || index.column() < 0 || index.column() >= ColumnCount)
        return false;
    RecipeElement &e = m_layout.elements[row];
    switch (index.column()) {
    case NameColumn: e.displayNameKey = value.toString(); break;
    case ValueColumn:
        e.defaultValue = value;
        // Without this, rowRaw would still prefer the raw value of the record or tag, and the new
        // value would be shown but not saved.
        forgetRaw(row);
        break;
    case DefaultColumn: m_defaults[row] = value; break;
    case DecimalsColumn: e.decimals = value.toInt(); break;
    case TagColumn: e.tagId = value.toInt(); break;
    case TypeColumn: e.tagType = value.toInt(); break;
    case ArrayColumn: e.arrayCount = value.toInt(); break;
    case ElementColumn: e.elementId = value.toInt(); break;
    case NotesColumn: e.infotextKey = value.toString(); break;
    default: break;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant EntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const auto &items = orientation == Qt::Horizontal ? m_horizontalHeaders : m_verticalHeaders;
    // A section without an item of its own falls back to Qt's default header. value() is used
    // because it does not insert an empty slot into the map.
    if (QStandardItem *item = items.value(section))
        return item->data(role);
    return QAbstractItemModel::headerData(section, orientation, role);
}

bool EntryTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    const int count = orientation == Qt::Horizontal ? columnCount() : rowCount();
    if (section < 0 || section >= count)
        return false;
    auto &items = orientation == Qt::Horizontal ? m_horizontalHeaders : m_verticalHeaders;
    // A reference to the map's slot, so the new item lands in the map directly. Later calls for
    // other roles of the same section, such as text and font, reuse that item.
    QStandardItem *&item = items[section];
    if (!item)
        item = new QStandardItem;
    item->setData(value, role);
    return true;
}

Qt::ItemFlags EntryTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags all = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
        | Qt::ItemIsEnabled;
    if (index.column() == NameColumn || (index.column() == ValueColumn && m_readOnly))
        all &= ~Qt::ItemIsEditable;
    return all;
}

void EntryTableModel::clearEntries()
{
    beginResetModel();
    m_layout.clear();
    m_defaults.clear();
    m_raw.clear();
    endResetModel();
}

// Has to run right after a layout load, while defaultValue still holds the default and no record
// or tag value has replaced it. It also gives m_raw one invalid entry per row, so rowRaw falls
// back to the shown value until a raw one arrives.
void EntryTableModel::keepDefaults()
{
    m_defaults.resize(m_layout.elements.size());
    for (int row = 0; row < m_layout.elements.size(); ++row)
        m_defaults[row] = m_layout.elements.at(row).defaultValue;
    m_raw.fill(QVariant(), m_layout.elements.size());
}

void EntryTableModel::forgetRaw(int row)
{
    if (row >= 0 && row < m_raw.size())
        m_raw[row] = QVariant();
}

void EntryTableModel::tagIds(QList<int> &ids) const
{
    // An array of five members takes five rows but adds one id. The qMax keeps an array count of 0
    // from stopping the loop on the same row for good.
    for (int row = 0; row < m_layout.elements.size(); row += qMax(1, m_layout.elements.at(row).arrayCount))
        ids << m_layout.elements.at(row).tagId;
}

bool EntryTableModel::recipeTagsReady(int recipeId, int) const
{
    return entryService() && entryService()->recipeTagsReady(recipeId, 0) != 0;
}

void EntryTableModel::requestReadFromDevice() const
{
    // Asks the service for a read and changes no row; takeDeviceValues is what copies the tags'
    // values into the rows.
    QList<int> ids;
    tagIds(ids);
    if (entryService())
        entryService()->readRecipeTags(ids, m_bulkTransfer, false);
}

int EntryTableModel::maxDataRecordId(int recipeId)
{
    return RecipeRecordStore::maxDataRecordId(recipeId);
}

bool EntryTableModel::deleteDataRecord(const QString &recipe, const QString &record)
{
    const bool ok = RecipeRecordStore::deleteDataRecords(recipe.toInt(), record.toInt(), true);
    // The rows keep the values of the deleted record; after a failed delete the flag stays as it
    // was.
    if (ok)
        m_modified = false;
    return ok;
}

void EntryTableModel::reloadLayout(int recipeId)
{
    // Asking for the recipe already held is a no-op, and callers depend on it: saveDataRecord
    // calls this first, and a real reload would replace the typed values with the defaults.
    if (recipeId == m_recipeId)
        return;
    m_recipeId = recipeId;
    beginResetModel();
    RecipeRecordStore::loadRecipeLayout(recipeId, m_layout);
    keepDefaults();
    endResetModel();
}

// Prefers the untouched raw value, so a float of 3.14159 shown as "3" is saved with its fraction
// as long as nobody typed over it. Otherwise the shown value is converted back. The row must be
// valid, since at() does no soft check.
QVariant EntryTableModel::rowRaw(int row) const
{
    if (row < m_raw.size() && m_raw.at(row).isValid())
        return m_raw.at(row);
    const RecipeElement &e = m_layout.elements.at(row);
    return rawFromDisplay(e.defaultValue, e.decimals, e.tagType);
}

void EntryTableModel::setRowValue(int row, const QVariant &value)
{
    const RecipeElement &e = m_layout.elements.at(row);
    // The reference e points into the element list, which setShownValue may detach, so e is not
    // used after this call.
    setShownValue(row, shownDateTime(displayFromRaw(value, e.decimals, e.tagType)));
    if (row < m_raw.size())
        m_raw[row] = value;
}

void EntryTableModel::setShownValue(int row, const QVariant &shown)
{
    // Assigned as a copy: GCC 12 at -O3 takes an inlined move into the
    // detached vector for a write past an empty one and fails the build.
    m_layout.elements[row].defaultValue = shown;
}

void EntryTableModel::valuesChanged()
{
    // One notice for the whole column: a record of many elements repaints once.
    if (!m_layout.elements.isEmpty())
        emit dataChanged(index(0, ValueColumn), index(m_layout.elements.size() - 1, ValueColumn));
}

bool EntryTableModel::loadDataRecord(const QString &recipe, const QString &record)
{
    reloadLayout(recipe.toInt());
    if (m_layout.elements.isEmpty() || m_layout.dataSize == 0)
        return false;
    // The bytes alone: a record holding its own copy of the layout would
    // share the element list, and the first value set below would copy all
    // of it on every record switch.
    DataRecord data;
    // Sized and zeroed in full up front, as elementValue is handed a bare pointer into this
    // buffer. If the read fails, the method leaves before a row takes a value from it.
    data.data = QByteArray(m_layout.dataSize, '\0');
    if (!m_recordReader.read(data, m_recipeId, record.toInt()))
        return false;
    for (int row = 0; row < m_layout.elements.size(); ++row)
        setRowValue(row, RecipeRecordStore::elementValue(m_layout, row, data.data.constData()));
    valuesChanged();
    // Loading a record is also a transfer: with the recipe's tags enabled, the values just read go
    // straight on to the tags.
    if (RecipeManager::recipeTagsEnabled(m_recipeId))
        writeToDevice(RecipeManager::recipeTagsOnline(m_recipeId));
    m_modified = false;
    return true;
}

bool EntryTableModel::saveDataRecord(const QString &recipe, const QString &record, const QString &name, bool add,
                                     bool withDisplayName)
{
    reloadLayout(recipe.toInt());
    RecipeDataRecord data(m_layout);
    const int id = record.toInt();
    // A new record takes the given name as both name and display name. For an existing one the
    // stored record is loaded first, so whatever is not set below keeps its stored content, and
    // just the display name and the values are replaced.
    if (add) {
        data.name = name;
        data.displayName = name;
        data.id = id;
    } else {
        if (!RecipeRecordStore::loadDataRecord(data, m_recipeId, id, true))
            return false;
        data.displayName = name;
    }
    // The value index of the record runs three ahead of the row: row 0 is set as 3, row 1 as 4.
    for (int row = 0; row < m_layout.elements.size(); ++row)
        data.setValue(row + 3, rowRaw(row));
    const bool ok = RecipeRecordStore::saveDataRecord(data, m_recipeId, add, withDisplayName);
    if (ok)
        m_modified = false;
    return ok;
}

void EntryTableModel::setDefaultValues(bool convert)
{
    // The kept defaults are in display form already: converting them again
    // (the road of a tag naming a missing record) would scale them twice.
    Q_UNUSED(convert)
    for (int row = 0; row < m_layout.elements.size(); ++row) {
        setShownValue(row, shownDateTime(m_defaults.value(row)));
        // The raw value of the former record would otherwise win over the default in rowRaw.
        forgetRaw(row);
    }
    valuesChanged();
    m_modified = true;
}

// Brings the text into its shown form, checks it, and takes it only if it differs from the present
// one. The checks come before any change, so a refused text leaves the row, its raw value and the
// modified flag alone.
EntryTableModel::CellEntry EntryTableModel::setCellText(const QModelIndex &index, const QString &input)
{
    const int row = index.row();
    if (!validRow(row))
        return CellEntry::Unchanged;
    const RecipeElement &e = m_layout.elements.at(row);
    QString text = input;
    // Typed numbers are padded to the element's decimals, so that with two decimals "1.5" becomes
    // "1.50" and compares equal to a cell already showing "1.50".
    if (e.tagType >= 1 && e.tagType <= 8 && e.decimals > 0)
        text = QString::number(text.toDouble(), 'f', qBound(0, e.decimals, 15));
    else if (e.tagType == kEntryDateTimeType && text.size() != 19)
        return CellEntry::NotADateTime;
    if (!entryTextType(e.tagType)) {
        double v = text.toDouble();
        // The limits are raw values, so the typed number is scaled first: 12.5 with one decimal is
        // compared as 125.
        if (e.decimals != 0 && e.tagType != 7 && e.tagType != 8)
            v *= std::pow(10.0, e.decimals);
        // The tag's limits, else the range of its type: a value its element
        // cannot hold is refused here, not cut short on its way to the record.
        double upper = std::numeric_limits<double>::infinity();
        double lower = -upper;
        if (entryService())
            entryService()->tagLimit(e.tagId, &upper, &lower);
        // Written as a negated "inside the range" so that NaN, which fails every comparison, is
        // refused too. Without a service the limits stay infinite and other numbers pass.
        if (!(v >= lower && v <= upper))
            return CellEntry::BeyondLimits;
    }
    // The given index may lie in any column of the row; the value column is the one that is
    // written. The parameter hides the method of the same name, hence this->.
    const QModelIndex cell = this->index(row, ValueColumn);
    const QString current = valueText(row);
    if (current == text)
        return CellEntry::Unchanged;
    // Sent before setData, so a directly connected listener that reads the model still finds the
    // old value there.
    emit valueChanged(displayName(row), current, text);
    setData(cell, text, Qt::EditRole);
    m_modified = true;
    return CellEntry::Taken;
}

// Works in two passes. The values go out with the limit check on, so tags that serve as limits are
// written first: if a record raises a limit from 100 to 200 and sets a value of 150, the value
// would not fit under the old limit.
void EntryTableModel::writeToDevice(bool forceOnline)
{
    HMIService *s = entryService();
    if (!s)
        return;
    // The loaded recipe is the one the view shows; a model on its own
    // (functions, tests) writes its limits first as well.
    QList<RecipeLimitTag> order = RecipeManager::limitTagOrder(m_recipeId);
    for (int row = 0; row < m_layout.elements.size() && !order.isEmpty(); ++row) {
        const RecipeElement &e = m_layout.elements.at(row);
        if (e.arrayCount != 1)
            continue;
        // No break after a match: the same tag may stand in the order more than once, and each
        // entry needs the value.
        for (RecipeLimitTag &item : order) {
            if (item.tagId == e.tagId) {
                item.value = rowRaw(row);
                item.hasValue = true;
            }
        }
    }
    for (const RecipeLimitTag &item : qAsConst(order)) {
        // A limit tag with no value of the record (an array) keeps its own.
        if (!item.hasValue)
            continue;
        if (s->setTagValue(item.tagId, item.value, forceOnline ? 1 : 0, 0, true, true, 0, false)) {
            s->readTagSync(item.tagId);
            s->isWriteCompleted(item.tagId);
        }
    }
    QList<int> tags;
    QList<QVariant> values;
    for (int row = 0; row < m_layout.elements.size();) {
        const RecipeElement &e = m_layout.elements.at(row);
        const int n = qMax(1, e.arrayCount);
        if (n == 1) {
            const QVariant value = rowRaw(row);
            // Without bulk transfer each value is written on its own. With it, values are
            // collected for the single write at the end, except for tags of data type 9, which
            // still go one by one.
            if (!m_bulkTransfer || s->tagDataType(e.tagId) == 9) {
                s->setTagValue(e.tagId, value, forceOnline ? 1 : 0, 0, true, false, 0, false);
            } else {
                tags << e.tagId;
                values << value;
            }
        } else {
            QList<QVariant> members;
            // The validRow test stops an array count that reaches past the last row.
            for (int i = 0; i < n && validRow(row + i); ++i)
                members << rowRaw(row + i);
            s->setArrayTagValue(e.tagId, members, n, forceOnline, false);
        }
        row += n;
    }
    if (tags.isEmpty())
        return;
    // One write carries the collected tags; tags and values run in parallel, so the entry at a
    // position in one belongs to the same position in the other.
    WriteInfo info;
    info.op = 101;
    info.priority = 0;
    info.wait = true;
    info.checkLimit = true;
    info.forceOnline = false;
    info.deviceOnly = forceOnline;
    info.storeWritten = true;
    s->writeTagValues(tags, values, info);
}

// Walks element by element, an array's members together, and copies the tags' values into the
// rows. With readNow set, each tag is read just before its value is taken, unless the recipe's
// tags are online.
void EntryTableModel::takeDeviceValues(bool readNow, int recipeId)
{
    HMIService *s = entryService();
    if (!s)
        return;
    const bool online = RecipeManager::recipeTagsOnline(recipeId);
    for (int row = 0; row < m_layout.elements.size();) {
        const RecipeElement &e = m_layout.elements.at(row);
        const int n = qMax(1, e.arrayCount);
        if (readNow && !online)
            s->readTagNow(e.tagId);
        if (n != 1) {
            QList<QVariant> members;
            if (!s->arrayTagValue(e.tagId, members)) {
                // Rows before the failed array already hold new values, so the view is told before
                // leaving.
                valuesChanged();
                return;
            }
            // A member list shorter than the array leaves the remaining rows as they were.
            for (int i = 0; i < members.size() && i < n && validRow(row + i); ++i)
                setRowValue(row + i, members.at(i));
        } else {
            setRowValue(row, s->tagValue(e.tagId));
        }
        row += n;
    }
    valuesChanged();
    m_modified = true;
}

bool EntryTableModel::synchronizeWithTags(int recipeId)
{
    if (!RecipeManager::recipeTagsEnabled(recipeId))
        return false;
    takeDeviceValues(false, recipeId);
    // True says that the recipe's tags are enabled, not that every value could be taken.
    return true;
}

// Unlike reloadLayout, this loads the layout even when the model already holds the recipe, so
// typed values give way to the defaults. A recipe missing from RecipeList returns false before the
// model is touched.
bool EntryTableModel::loadSingleRecipe(EntryTableModel *model, int recipeId)
{
    if (!model)
        return false;
    QSqlQuery q;
    if (!q.prepare(QStringLiteral("select SynchronizeConnection from RecipeList where Id = ?")))
        return false;
    q.addBindValue(recipeId);
    if (!q.exec() || !q.next())
        return false;
    model->m_synchronizeConnection = q.value(0).toInt();
    model->beginResetModel();
    const bool ok = RecipeRecordStore::loadRecipeLayout(recipeId, model->m_layout);
    // Runs after a failed load as well, so both value vectors match whatever number of elements
    // the layout now has.
    model->keepDefaults();
    model->endResetModel();
    if (!ok) {
        PANEL_DEBUG << "RecipeAdmin loadSingleRecipe: no layout of recipe" << recipeId << q.lastError().text();
        return false;
    }
    model->m_recipeId = recipeId;
    QList<int> ids;
    for (const RecipeElement &e : qAsConst(model->m_layout.elements))
        ids << e.tagId;
    if (HMIService *s = entryService())
        s->readRecipeTags(ids, model->m_bulkTransfer, false);
    // Comes after m_recipeId is set, because writeToDevice looks up the order of the limit tags by
    // it.
    if (RecipeManager::recipeTagsEnabled(recipeId))
        model->writeToDevice(RecipeManager::recipeTagsOnline(recipeId));
    return true;
}

QVariant EntryTableModel::rawFromDisplay(const QVariant &value, int decimals, int tagType)
{
    if (tagType == kEntryDateTimeType && value.type() != QVariant::DateTime) {
        // The single-letter fields accept one or two digits, so "2024-5-1 8:30:0" is read as well
        // as the padded form. Text that is no date is handed on unchanged.
        const QDateTime when = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-M-d H:m:s"));
        return when.isValid() ? QVariant(when) : value;
    }
    // With two decimals "12.34" becomes "1234" and "12.346" is rounded to "1235". The 'f' format
    // with no places keeps large numbers free of an exponent.
    if (entryScaledType(tagType) && decimals != 0)
        return QString::number(value.toDouble() * std::pow(10.0, decimals), 'f', 0);
    return value;
}

// The way back from rawFromDisplay: with two decimals a scaled type turns 1234 into "12.34", while
// types 7 and 8 are just formatted, 3.14159 giving "3.14". Text and date-time values pass through.
QVariant EntryTableModel::displayFromRaw(const QVariant &value, int decimals, int tagType)
{
    if (!entryNumberType(tagType))
        return value;
    const int places = qBound(0, decimals, 15);
    if (decimals == 0)
        return tagType == 7 || tagType == 8 ? QVariant(QString::number(value.toDouble(), 'f', 0)) : value;
    if (tagType == 7 || tagType == 8)
        return QString::number(value.toDouble(), 'f', places);
    return QString::number(value.toDouble() * std::pow(10.0, -places), 'f', places);
}
