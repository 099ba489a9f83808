#ifndef ENTRYTABLEMODEL_H
#define ENTRYTABLEMODEL_H

#include "RecipeLayout.h"
#include "RecipeRecordReader.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QMap>

class QStandardItem;


// The entries of one recipe: a row per element slot (an array element one
// row per member), its value held in display form (integers with decimals
// scaled down). Moves the values between the rows, the data-record table and
// the recipe's tags. GUI thread; owned by its recipe view.
class EntryTableModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column {
        NameColumn = 0,
        ValueColumn,
        DecimalsColumn,
        TagColumn,
        TypeColumn,
        ArrayColumn,
        DefaultColumn,
        ElementColumn,
        NotesColumn,
        ColumnCount
    };

    explicit EntryTableModel(QObject *parent = nullptr);
    ~EntryTableModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setReadOnly(bool on) { m_readOnly = on; }
    void setModified(bool on) { m_modified = on; }
    void setBulkTransfer(bool on) { m_bulkTransfer = on; }
    bool isModified() const { return m_modified; }
    int recipeId() const { return m_recipeId; }
    void clearEntries();
    // One tag id per element (array members once).
    void tagIds(QList<int> &ids) const;
    bool recipeTagsReady(int recipeId, int = 0) const;
    void requestReadFromDevice() const;
    static int maxDataRecordId(int recipeId);
    bool deleteDataRecord(const QString &recipe, const QString &record);
    bool loadDataRecord(const QString &recipe, const QString &record);
    bool saveDataRecord(const QString &recipe, const QString &record, const QString &name, bool add,
                        bool withDisplayName);
    void setDefaultValues(bool convert);
    // What became of a text given to setCellText.
    enum class CellEntry { Taken, Unchanged, NotADateTime, BeyondLimits };
    // Takes an operator's text for the value of the index's row: dropped when
    // it breaks the date-time length rule, the tag's limits or the range of
    // the tag's type, or is unchanged.
    CellEntry setCellText(const QModelIndex &index, const QString &text);
    void writeToDevice(bool forceOnline);
    void takeDeviceValues(bool readNow, int recipeId);
    bool synchronizeWithTags(int recipeId);
    static bool loadSingleRecipe(EntryTableModel *model, int recipeId);

    // The display name of a row: the element's translated name with its
    // array suffix; empty without a translation.
    QString displayName(int row) const;
    QString valueText(int row) const;
    const RecipeLayout &layout() const { return m_layout; }

    // Value conversions by decimals and tag type.
    static QVariant rawFromDisplay(const QVariant &value, int decimals, int tagType);
    static QVariant displayFromRaw(const QVariant &value, int decimals, int tagType);

signals:
    void valueChanged(const QString &name, const QString &oldValue, const QString &newValue);

private:
    void reloadLayout(int recipeId);
    void keepDefaults();
    bool validRow(int row) const { return row >= 0 && row < m_layout.elements.size(); }
    QVariant rowRaw(int row) const;
    void forgetRaw(int row);
    void setRowValue(int row, const QVariant &value);
    void setShownValue(int row, const QVariant &shown);
    void valuesChanged();

    bool m_readOnly = false;
    bool m_modified = false;
    bool m_bulkTransfer = false;
    int m_synchronizeConnection = -1;
    int m_recipeId = -1;
    RecipeLayout m_layout;
    RecipeRecordReader m_recordReader;
    // The elements' formatted defaults, row by row, as the layout load gave
    // them: the values keep changing, the defaults do not.
    QVector<QVariant> m_defaults;
    // Each row's value as the record or the tag gave it, before display
    // rounding (a float shown without decimals keeps its fraction here);
    // invalid once the row was typed or reset, when the shown text is the value.
    QVector<QVariant> m_raw;
    QMap<int, QStandardItem *> m_horizontalHeaders;
    QMap<int, QStandardItem *> m_verticalHeaders;
    QObject *m_view = nullptr;   // the recipe view that owns the model, if any
};

#endif
