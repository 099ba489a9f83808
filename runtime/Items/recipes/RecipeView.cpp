/*
 * Lets an operator pick a recipe and one of its data records and edit the values, and keeps the
 * bound tags in step with the choice. The operator's choices reach slot_recipeChanged and
 * slot_dataRecordChanged, which load the entry model and write the numbers to the tags. A changed
 * tag comes in through the static recipeTagChanged and the follow methods, which run the same
 * slots with m_operatorAction off, so the number is not written back to the tag it came from. The
 * number fields are state as well as display: an empty recipe number means that no recipe is
 * loaded, and the loads take their ids from there.
 */
#include "RecipeView.h"

#include "CustomComboBox.h"
#include "DataRecordNameComboBoxModel.h"
#include "EntryDelegate.h"
#include "EntryTableModel.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "QSSComboBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSListView.h"
#include "QSSPushButton.h"
#include "ReadInfo.h"
#include "RecipeManager.h"
#include "RecipeTable.h"
#include "WriteInfo.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

namespace {

// The views alive at the moment: each adds itself in its constructor and leaves in its destructor.
// The static methods walk this list to reach them.
QList<RecipeView *> &liveViews()
{
    static QList<RecipeView *> list;
    return list;
}

HMIService *viewService()
{
    return HMIService::getHMIService();
}

struct ButtonInfo
{
    const char *name;
    const char *icon;
};

// Indexed by the view's button numbers, so the order here must match that enum. The macro merely
// marks the names for translation; they are looked up when the buttons are built.
const ButtonInfo kButtons[RecipeView::ButtonCount] = {
    { QT_TRANSLATE_NOOP("RecipeView", "Help"), ":/images/item_help.png" },
    { QT_TRANSLATE_NOOP("RecipeView", "New"), ":/images/item_new.png" },
    { QT_TRANSLATE_NOOP("RecipeView", "Save"), ":/images/item_save.png" },
    { QT_TRANSLATE_NOOP("RecipeView", "SaveAs"), ":/images/item_save_as.png" },
    { QT_TRANSLATE_NOOP("RecipeView", "Delete"), ":/images/item_delete.png" },
    { QT_TRANSLATE_NOOP("RecipeView", "Synchronize"), ":/images/item_synchronize.png" },
    { QT_TRANSLATE_NOOP("RecipeView", "ToPLC"), ":/images/item_to_plc.png" },
    { QT_TRANSLATE_NOOP("RecipeView", "FromPLC"), ":/images/item_from_plc.png" },
    { QT_TRANSLATE_NOOP("RecipeView", "Rename"), ":/images/item_rename.png" },
    { QT_TRANSLATE_NOOP("RecipeView", "Print"), ":/images/item_print.png" },
};

// The buttons a new view shows: New, Save, Delete, To device, From device.
QBitArray defaultViewButtons()
{
    QBitArray bits(RecipeView::ButtonCount);
    for (int bit : { RecipeView::New, RecipeView::Save, RecipeView::Delete, RecipeView::ToPlc, RecipeView::FromPlc })
        bits.setBit(bit);
    return bits;
}

// Gives the fields the view's window colours as base and text, so they blend into it. The disabled
// group matters as well, since the number and status fields are permanently disabled by
// buildWidgets.
QPalette viewFieldPalette(const QPalette &palette)
{
    QPalette copy = palette;
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        copy.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
        copy.setColor(group, QPalette::Text, palette.color(group, QPalette::WindowText));
    }
    return copy;
}

} // namespace

RecipeView::RecipeView(QWidget *parent)
    : QSSWidget(parent)
    , m_buttonStatus(defaultViewButtons())
    , m_listWidth(width())
    , m_listHeight(height())
{
    buildWidgets();
    liveViews().append(this);
    const int device = HMIMetaInfo::deviceType();
    if (device != 5 && device != 9 && device != 13) {
        const QSize screen = HMIMetaInfo::screenSize(device);
        // A size with an empty side would squeeze the view to nothing, so it is ignored.
        if (screen.isValid() && !screen.isEmpty())
            setMaximumSize(screen);
    }
    if (device != 4 && device != 16)
        setMinimumSize(400, 220);
    // Applies the starting mode, so that either the table with its fields or the record list is
    // visible, not both. It needs the widgets from buildWidgets.
    setShowTable(m_showTable);
}

RecipeView::~RecipeView()
{
    // Leaves the list first, so that a walk over the views can no longer reach this one while it
    // is being taken apart.
    liveViews().removeAll(this);
    delete m_names;
}

QList<RecipeView *> RecipeView::views()
{
    return liveViews();
}

void RecipeView::buildWidgets()
{
    m_recipeLabel = new QSSLabel(this);
    m_recipeBox = new QSSComboBox(this);
    m_recipeBox->setObjectName(QStringLiteral("recipeNameComboBox"));
    m_recordLabel = new QSSLabel(this);
    m_recordBox = new CustomComboBox(this);
    m_recordBox->setObjectName(QStringLiteral("dataRecordNameComboBox"));
    // One model serves both the record box and the record list, so a refresh of the names changes
    // both at once, and a row number means the same record in either.
    m_names = new DataRecordNameComboBoxModel(this);
    m_recordBox->setModel(m_names);
    m_recipeNumberLabel = new QSSLabel(this);
    m_recordNumberLabel = new QSSLabel(this);
    m_recipeNumber = new QSSLineEdit(this);
    m_recordNumber = new QSSLineEdit(this);
    for (QSSLineEdit *field : { m_recipeNumber, m_recordNumber }) {
        field->setReadOnly(true);
        field->setEnabled(false);
    }
    m_recordList = new QSSListView(this);
    m_recordList->setModel(m_names);
    m_table = new RecipeTable(this);
    m_entries = new EntryTableModel(this);
    m_delegate = new EntryDelegate(m_entries, this);
    // Editing a cell goes through the same rights check as choosing a recipe or a record.
    m_delegate->setRightsCheck([this] { return checkRights(); });
    m_table->setModel(m_entries);
    m_table->setItemDelegate(m_delegate);
    m_status = new QSSLineEdit(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setReadOnly(true);
    m_status->setEnabled(false);

    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(m_recipeLabel);
    left->addWidget(m_recipeBox);
    left->addWidget(m_recordLabel);
    left->addWidget(m_recordBox);
    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(m_recipeNumberLabel);
    right->addWidget(m_recipeNumber);
    right->addWidget(m_recordNumberLabel);
    right->addWidget(m_recordNumber);
    for (QSSLabel *label : { m_recipeLabel, m_recordLabel, m_recipeNumberLabel, m_recordNumberLabel })
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addLayout(left, 6);
    columns->addLayout(right, 1);

    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->setMinimumHeight(30);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Leaves just the name and value columns visible. This depends on those two coming before
    // DecimalsColumn in the model's enum, as do the fixed columns 0 and 1 used further down.
    for (int column = EntryTableModel::DecimalsColumn; column < EntryTableModel::ColumnCount; ++column)
        m_table->setColumnHidden(column, true);
    m_table->horizontalHeader()->setHighlightSections(false);

    auto *buttons = new QHBoxLayout;
    // The buttons from left to right; -1 stands for a stretching space and -2 for a fixed gap of
    // 10 pixels.
    const int order[] = { Help, New, Save, Delete, Synchronize, Rename, -1, SaveAs, FromPlc, -2, ToPlc, Print };
    for (int bit : order) {
        if (bit == -1) {
            buttons->addItem(new QSpacerItem(0, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
            continue;
        }
        if (bit == -2) {
            buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
            continue;
        }
        auto *button = new QSSPushButton(this);
        button->setObjectName(QCoreApplication::translate("RecipeView", kButtons[bit].name));
        button->setIcon(QIcon(QString::fromLatin1(kButtons[bit].icon)));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(m_buttonSize);
        button->installEventFilter(this);
        m_buttons.insert(bit, button);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_recordList);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    // Has to follow the loop above, as it looks up each button in m_buttons and uses it directly.
    setButtonStatus(m_buttonStatus);
    retranslate();

    // activated is sent for a choice of the user, not for setCurrentIndex. Code that moves a box
    // therefore has to call the slot itself, and can also move a box without loading anything.
    connect(m_recipeBox, QOverload<int>::of(&QComboBox::activated), this, &RecipeView::slot_recipeChanged);
    connect(m_recordBox, QOverload<int>::of(&QComboBox::activated), this, &RecipeView::slot_dataRecordChanged);
    connect(m_recordList, &QAbstractItemView::clicked, this, &RecipeView::slot_itemClicked);
    connect(m_recordList, &QAbstractItemView::entered, this, &RecipeView::slot_itemClicked);
    connect(m_buttons.value(Help), &QPushButton::clicked, this, &RecipeView::slot_helpButtonClicked);
    connect(m_buttons.value(New), &QPushButton::clicked, this, &RecipeView::slot_newButtonClicked);
    connect(m_buttons.value(Save), &QPushButton::clicked, this, &RecipeView::slot_saveButtonClicked);
    connect(m_buttons.value(SaveAs), &QPushButton::clicked, this, &RecipeView::slot_saveAsButtonClicked);
    connect(m_buttons.value(Delete), &QPushButton::clicked, this, &RecipeView::slot_deleteButtonClicked);
    connect(m_buttons.value(Synchronize), &QPushButton::clicked, this, &RecipeView::slot_synthronizeButtonClicked);
    connect(m_buttons.value(ToPlc), &QPushButton::clicked, this, &RecipeView::slot_toPlcButtonClicked);
    connect(m_buttons.value(FromPlc), &QPushButton::clicked, this, &RecipeView::slot_fromPlcButtonClicked);
    connect(m_buttons.value(Rename), &QPushButton::clicked, this, &RecipeView::slot_renameButtonClicked);
    connect(m_buttons.value(Print), &QPushButton::clicked, this, &RecipeView::slot_print);
    // setModel gives the table a new selection model, so this connection is made after it.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RecipeView::slot_currentRowChanged);
    connect(m_entries, &EntryTableModel::valueChanged, this, &RecipeView::slot_elementValueChanged);
    m_recordBox->installEventFilter(this);
    m_table->installEventFilter(this);
}

void RecipeView::retranslate()
{
    m_recipeLabel->setText(tr("Recipe name:"));
    m_recordLabel->setText(tr("Data record name:"));
    m_recipeNumberLabel->setText(tr("Number:"));
    m_recordNumberLabel->setText(tr("Number:"));
    m_entries->setHeaderData(0, Qt::Horizontal, tr("Entry name"), Qt::DisplayRole);
    m_entries->setHeaderData(1, Qt::Horizontal, tr("Value"), Qt::DisplayRole);
}

// ---- properties -------------------------------------------------------------------------

void RecipeView::setRecipeId(int id)
{
    m_recipeId = id;
    if (id == -1)
        return;
    // The id may be set before the view was first shown, when showEvent has not filled the box
    // yet.
    if (m_recipeBox->count() == 0)
        loadRecipeData();
    const int entry = recipeIndexOf(id);
    // Runs the slot without its own tag write; the tag is written below from the number field,
    // which holds what the slot really settled on. An id that is not in the box gives index -1,
    // and the slot then sets the number to 0.
    m_operatorAction = false;
    slot_recipeChanged(entry);
    m_operatorAction = true;
    if (m_recipeTagId != -1)
        writeTag(m_recipeTagId, m_recipeNumber->text().toInt());
    m_recipeBox->setCurrentIndex(entry);
}

void RecipeView::setRecipeTagId(int id)
{
    m_recipeTagId = id;
    HMIService *s = viewService();
    if (!s || id == -1)
        return;
    s->addRecipeManageTag(id);
    // Whichever side has a value leads: a view without a recipe takes the one the tag names, while
    // a view that already has one writes its id to the tag.
    if (m_recipeId == -1) {
        m_recipeId = s->tagValue(id).toInt();
        followRecipeTag(m_recipeId);
    } else {
        writeTag(id, m_recipeId);
    }
}

void RecipeView::setDataRecordTagId(int id)
{
    m_dataRecordTagId = id;
    HMIService *s = viewService();
    if (!s || id == -1)
        return;
    s->addRecipeManageTag(id);
    // Has no effect while no recipe is loaded or the tag holds 0 or less; slot_recipeChanged reads
    // the tag again once a recipe arrives.
    followDataRecordTag(s->tagValue(id).toInt());
}

void RecipeView::setDataRecordTagForNameId(int id)
{
    m_nameTagId = id;
    if (viewService() && id != -1)
        slot_dataRecordTagForNameIdChanged(viewService()->tagValue(id).toString());
}

void RecipeView::setButtonStatus(const QBitArray &bits)
{
    m_buttonStatus = bits;
    for (int bit = 0; bit < ButtonCount && bit < bits.size(); ++bit)
        m_buttons.value(bit)->setVisible(bits.testBit(bit));
    // Bits the array does not reach leave their buttons as they are.
}

void RecipeView::setEditable(bool on)
{
    m_editable = on;
    // Read-only never turns back off.
    if (!on)
        m_entries->setReadOnly(true);
}

// Switches between the table with its boxes and number fields, and the plain record list. The
// hidden widgets stay in use: in list mode too, a record is loaded by the text of the recipe
// number field.
void RecipeView::setShowTable(bool on)
{
    m_showTable = on;
    for (QWidget *w : std::initializer_list<QWidget *>{ m_recipeLabel, m_recipeBox, m_recordLabel, m_recordBox,
                                                        m_recipeNumberLabel, m_recipeNumber, m_recordNumberLabel,
                                                        m_recordNumber, m_table })
        w->setVisible(on);
    m_recordList->setVisible(!on);
}

void RecipeView::setAlternatingRowColors(bool on)
{
    m_alternatingRowColors = on;
    m_table->setAlternatingRowColors(on);
    m_recordList->setAlternatingRowColors(on);
    m_recordBox->setAlternatingRows(on);
}

void RecipeView::setBulkTransfer(bool on)
{
    // Kept here as well as in the model, because setDisplay asks the service for a read on its
    // own.
    m_bulkTransfer = on;
    m_entries->setBulkTransfer(on);
}

void RecipeView::setDisplay(bool on)
{
    m_display = on;
    // Turning the display on asks for a fresh read of the recipe's tags; turning it off, or having
    // no recipe loaded, just stores the flag.
    if (!on || m_recipeNumber->text().isEmpty() || !viewService())
        return;
    QList<int> ids;
    m_entries->tagIds(ids);
    viewService()->readRecipeTags(ids, m_bulkTransfer, false);
}

void RecipeView::setViewPalette(const QPalette &palette)
{
    m_palette = palette;
    QWidget::setPalette(palette);
    for (QSSLabel *label : { m_recipeLabel, m_recordLabel, m_recipeNumberLabel, m_recordNumberLabel })
        label->setPalette(palette);
    const QPalette fields = viewFieldPalette(palette);
    // The drop-down lists of both boxes are separate widgets and are given the field colours
    // explicitly.
    for (QWidget *w : std::initializer_list<QWidget *>{ m_recipeNumber, m_recordNumber, m_status, m_recipeBox,
                                                        m_recordBox, m_recipeBox->view(), m_recordBox->view() })
        w->setPalette(fields);
}

QPalette RecipeView::tablePalette() const
{
    return m_table->palette();
}

void RecipeView::setTablePalette(const QPalette &palette)
{
    m_table->setPalette(palette);
    // A scrolling view paints its cells on the viewport, so the palette is set there as well as on
    // the view itself.
    m_table->viewport()->setPalette(palette);
    m_recordList->setPalette(palette);
    m_recordList->viewport()->setPalette(palette);
    m_recordBox->setPopupPalette(palette);
}

QPalette RecipeView::tableHeaderPalette() const
{
    return m_table->horizontalHeader()->palette();
}

void RecipeView::setTableHeaderPalette(const QPalette &palette)
{
    m_table->horizontalHeader()->setPalette(palette);
    m_table->verticalHeader()->setPalette(palette);
    update();
}

void RecipeView::setViewStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    QWidget::setStyleSheet(sheet);
}

void RecipeView::setButtonSize(const QSize &size)
{
    m_buttonSize = size;
    for (QSSPushButton *button : qAsConst(m_buttons))
        button->setFixedSize(size);
}

QString RecipeView::statusText() const
{
    return m_status->text();
}

QString RecipeView::recipeNumberText() const
{
    return m_recipeNumber->text();
}

QString RecipeView::dataRecordNumberText() const
{
    return m_recordNumber->text();
}

// ---- recipes and data records ------------------------------------------------------------

int RecipeView::recipeIndexOf(int recipeId) const
{
    // The recipe ids are kept as user data of the box entries. Gives -1 for an id that is not
    // listed, which callers use as the sign of an unknown recipe.
    return m_recipeBox->findData(recipeId, Qt::UserRole);
}

// Refills the box from the database, with names looked up by key: recipe 7 is shown by the text of
// "7_DisplayName". The selection is lost on the way, so a caller that needs it sets it again.
void RecipeView::loadRecipeData()
{
    m_recipeBox->clear();
    QSqlQuery q;
    if (!q.exec(QStringLiteral("select Id from RecipeList where Id > 0"))) {
        PANEL_DEBUG << "RecipeView loadRecipeData:" << q.lastError().text();
        return;
    }
    while (q.next()) {
        const int id = q.value(0).toInt();
        m_recipeBox->addItem(RecipeManager::viewText(QStringLiteral("%1_DisplayName").arg(id)), id);
    }
    // A combo box selects its first entry when it is filled from empty; this undoes that, so no
    // recipe looks chosen.
    m_recipeBox->setCurrentIndex(-1);
}

// Rereads the record names of the recipe at the given box index. A failed query returns before the
// model is reset, so the former names stay. The callers here set the current record again
// afterwards, since the reset replaces the rows under it.
bool RecipeView::updateRecordComboBox(int recipeIndex)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select Id, DisplayName,Name from DataRecords where recipeId=?"))) {
        PANEL_DEBUG << "RecipeView updateRecordComboBox:" << q.lastError().text();
        setStatus(tr("Error"));
        return false;
    }
    // An index of -1 has no item data and becomes recipe id 0.
    q.addBindValue(m_recipeBox->itemData(recipeIndex, Qt::UserRole).toInt());
    if (!q.exec()) {
        PANEL_DEBUG << "RecipeView updateRecordComboBox:" << q.lastError().text();
        setStatus(tr("Error"));
        return false;
    }
    QVector<DataRecordName> records;
    while (q.next())
        records.append(DataRecordName{ q.value(0).toInt(), q.value(1).toString(), q.value(2).toString() });
    m_names->resetDataRecords(records);
    m_recordBox->refreshCustomDialog();
    return true;
}

// Tells whether a record name of the recipe contains a tag placeholder. The answer is kept in
// m_namesContainTags and makes a press on the record box read the names again, as such a name can
// change along with its tag.
bool RecipeView::isDataRecordsHasTag(int recipeId)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select Id, DisplayName from DataRecords where recipeId=?"))) {
        setStatus(tr("Error"));
        return false;
    }
    q.addBindValue(recipeId);
    if (!q.exec()) {
        PANEL_DEBUG << "RecipeView isDataRecordsHasTag:" << q.lastError().text();
        setStatus(tr("Error"));
        return false;
    }
    while (q.next()) {
        QString name = q.value(1).toString();
        // A record without a stored display name is checked by its translated text: record 5 of
        // recipe 3 uses the key "D_3_5_DisplayName".
        if (name.isEmpty())
            name = RecipeManager::viewText(QStringLiteral("D_%1_%2_DisplayName").arg(recipeId).arg(q.value(0).toInt()));
        if (name.contains(QLatin1String("<Tag:")))
            return true;
    }
    return false;
}

// Loads the recipe at a box index and then picks its record from the bound tags. The index comes
// as an argument and the box is not moved here, so callers other than the box itself set its
// current index on their own.
void RecipeView::slot_recipeChanged(int index)
{
    if (!checkRights())
        return;
    m_saveAllowed = true;
    // Has to run while m_recipeId, the number field and the entries still belong to the former
    // recipe, because the pending edits are part of it.
    askSaveModified();
    m_recipeId = index >= 0 && index < m_recipeBox->count() ? m_recipeBox->itemData(index, Qt::UserRole).toInt() : 0;
    m_recipeNumber->setText(QString::number(m_recipeId));
    setStatus(tr("Loading the data..."), true);
    // The rows of this query are not used; it makes sure the records can be read before the lists
    // below are emptied.
    QSqlQuery check;
    if (!check.prepare(QStringLiteral("select Id, DisplayName from DataRecords where recipeId=?"))) {
        PANEL_DEBUG << "RecipeView slot_recipeChanged:" << check.lastError().text();
        setStatus(tr("Error"));
        return;
    }
    check.addBindValue(m_recipeId);
    if (!check.exec()) {
        PANEL_DEBUG << "RecipeView slot_recipeChanged:" << check.lastError().text();
        setStatus(tr("Error"));
        return;
    }
    updateRecordComboBox(index);
    m_recordBox->setCurrentIndex(-1);
    m_recordNumber->clear();
    RecipeManager::prepareRecipe(m_recipeId);
    // Resets the rows to the recipe's defaults and, with the recipe's tags enabled, writes those
    // defaults to the tags before a record is chosen below.
    if (EntryTableModel::loadSingleRecipe(m_entries, m_recipeId)) {
        HMIService *s = viewService();
        if (m_recipeTagId != -1 && m_operatorAction)
            writeTag(m_recipeTagId, m_recipeId);
        // The record number tag leads. Where it names no record of this recipe, the name tag is
        // tried instead, and the tag that did not decide is then written to match. Without a
        // number tag the name tag decides alone.
        if (m_dataRecordTagId == -1) {
            if (m_nameTagId != -1 && s)
                selectDataRecordByName(s->tagValue(m_nameTagId).toString());
        } else if (s) {
            const int row = m_names->rowOfId(s->tagValue(m_dataRecordTagId).toInt());
            if (row != -1) {
                m_recordBox->setCurrentIndex(row);
                slot_dataRecordChanged(row);
                m_recordNumber->setText(QString::number(m_names->dataRecordId(row)));
                if (m_nameTagId != -1)
                    writeTag(m_nameTagId, m_names->displayName(row));
            } else if (m_nameTagId != -1) {
                const int byName = m_names->rowOfText(s->tagValue(m_nameTagId).toString());
                if (byName != -1) {
                    selectDataRecordByName(m_names->displayName(byName));
                    writeTag(m_dataRecordTagId, m_names->dataRecordId(byName));
                }
            }
        }
        setStatus(tr("The recipe is read"));
    }
    record(m_recipeBox->itemText(index), QCoreApplication::translate("QObject", "recipe load"));
    // Refreshed for each recipe, since it decides whether the record box rereads its names on a
    // press.
    m_namesContainTags = isDataRecordsHasTag(m_recipeId);
}

void RecipeView::selectDataRecordByName(const QString &name)
{
    const int row = m_names->rowOfText(name);
    // An empty name is refused even if a record with an empty name would match it.
    if (row == -1 || name.isEmpty())
        return;
    m_recordBox->setCurrentIndex(row);
    // Moving the box sends no activated signal, so the load is started by hand.
    slot_dataRecordChanged(row);
    m_recordNumber->setText(QString::number(m_names->dataRecordId(row)));
}

// Loads the record at a row of m_names into the entries and passes its number and name on to the
// bound tags. A row outside the list is ignored.
void RecipeView::slot_dataRecordChanged(int index)
{
    if (index == -1 || index >= m_names->count())
        return;
    if (!checkRights()) {
        // Without rights the choice is undone, so the box does not show a record that was not
        // loaded.
        m_recordBox->setCurrentIndex(-1);
        return;
    }
    m_saveAllowed = true;
    m_withDisplayName = false;
    m_newRecord = false;
    // Comes before the number field changes, while that field still names the record the edits
    // belong to.
    askSaveModified();
    const QString idText = QString::number(m_names->dataRecordId(index));
    // An id of -1 stands for no record and is shown as an empty field, which other methods take as
    // "no record selected".
    m_recordNumber->setText(idText == QLatin1String("-1") ? QString() : idText);
    // Lets slot_dataRecordTagForNameIdChanged skip a record that was already taken up.
    m_currentRecordIndex = index;
    setStatus(tr("Loading the data..."), true);
    if (!m_entries->loadDataRecord(m_recipeNumber->text(), idText)) {
        setStatus(tr("Error"));
    } else {
        HMIService *s = viewService();
        WriteInfo info;
        info.op = 101;
        info.priority = 2;
        // Limited to the operator's choice: when the change came from the tag, writing the number
        // back would answer the tag with its own value. The name tag below has no such condition,
        // so it follows a record chosen through the number tag too.
        if (s && m_dataRecordTagId != -1 && m_operatorAction) {
            if (s->writeTagValue(m_dataRecordTagId, idText.toInt(), info)) {
                s->readTagSync(m_dataRecordTagId);
                ReadInfo read;
                read.op = 103;
                s->refreshTag(m_dataRecordTagId, read);
            }
        }
        if (s && m_nameTagId != -1)
            s->writeTagValue(m_nameTagId, m_names->displayName(index), info);
        setStatus(tr("The data record is read"));
        record(QCoreApplication::translate("QObject", "record Load :") + m_names->displayName(index));
    }
    m_withDisplayName = true;
}

void RecipeView::slot_itemClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (m_showTable) {
        // A click on the record already shown does not load it again in table mode, which keeps
        // its edits. In list mode each click loads, and the box is left where it is.
        if (index.row() == m_recordBox->currentIndex())
            return;
        m_recordBox->setCurrentIndex(index.row());
    }
    slot_dataRecordChanged(index.row());
}

void RecipeView::slot_currentRowChanged(const QModelIndex &, const QModelIndex &)
{
    // On a new row the next Enter opens the editor again, instead of ending an edit as in
    // eventFilter.
    m_editStarted = false;
}

// ---- following the tags ------------------------------------------------------------------

void RecipeView::clearRecordSelection()
{
    m_recordBox->setCurrentIndex(-1);
    m_recordNumber->clear();
}

// Used when a tag names a record the recipe does not have: nothing is selected and the rows show
// the defaults. setDefaultValues marks the entries as modified; for the first such reset of a view
// the mark is taken back, so it does not count as an edit.
void RecipeView::resetToDefaults()
{
    clearRecordSelection();
    m_entries->setDefaultValues(true);
    if (m_firstFollow) {
        m_entries->setModified(false);
        m_firstFollow = false;
    }
}

// Loads a record on behalf of a tag, without writing the record number tag. The flag is set to
// true at the end, not put back to its former value, so inside a longer quiet section this call
// has to be the last step, as it is in followRecipeTag.
void RecipeView::runDataRecordChangedQuietly(int index)
{
    m_operatorAction = false;
    slot_dataRecordChanged(index);
    m_operatorAction = true;
}

void RecipeView::followRecipeTag(int recipeId)
{
    if (m_recipeBox->count() == 0)
        loadRecipeData();
    const int entry = recipeIndexOf(recipeId);
    // An unknown recipe empties the whole view, and the record number tag is set to 0 so that it
    // does not go on naming a record.
    if (entry == -1) {
        m_recipeBox->setCurrentIndex(-1);
        m_recipeNumber->clear();
        m_names->clearDataRecords(true);
        clearRecordSelection();
        m_entries->clearEntries();
        if (m_dataRecordTagId != -1)
            writeTag(m_dataRecordTagId, 0);
        return;
    }
    m_operatorAction = false;
    // The recipe is already shown: its record names are read again and the selection is cleared,
    // but the layout and the values are not reloaded.
    if (entry == m_recipeBox->currentIndex() && !m_recipeNumber->text().isEmpty()) {
        updateRecordComboBox(entry);
        clearRecordSelection();
    } else {
        // Taken before slot_recipeChanged clears the field. The same number is then looked for in
        // the new recipe: with record 4 open, a switch from recipe 1 to recipe 2 goes on to record
        // 4 of recipe 2, or to the defaults if there is none.
        const int remembered = m_recordNumber->text().isEmpty() ? -1 : m_recordNumber->text().toInt();
        slot_recipeChanged(entry);
        m_recipeBox->setCurrentIndex(entry);
        m_recipeId = recipeId;
        m_recipeNumber->setText(QString::number(recipeId));
        if (remembered != -1)
            followDataRecordTag(remembered);
    }
    m_operatorAction = true;
}

void RecipeView::followDataRecordTag(int dataRecordId)
{
    // Numbers below 1 mean no record, and without a recipe there is no list to search.
    if (m_recipeNumber->text().isEmpty() || dataRecordId <= 0)
        return;
    const int row = m_names->rowOfId(dataRecordId);
    if (row == -1) {
        resetToDefaults();
        return;
    }
    // A repeat of the number already shown is ignored, so a tag that reports the same value again
    // does not wipe out the edits in the table.
    if (row != m_recordBox->currentIndex() || m_recordNumber->text().isEmpty()) {
        runDataRecordChangedQuietly(row);
        m_recordBox->setCurrentIndex(row);
    }
}

void RecipeView::slot_dataRecordTagForNameIdChanged(const QVariant &value, int, int)
{
    const QString name = value.toString();
    if (name.isEmpty())
        return;
    const int row = m_names->rowOfText(name);
    if (row == -1) {
        if (!m_recipeNumber->text().isEmpty())
            resetToDefaults();
        return;
    }
    m_recordBox->setCurrentIndex(row);
    if (row != m_currentRecordIndex)
        slot_dataRecordChanged(row);
}

// Entry point for a changed tag: each live view checks which of its bindings the tag has and
// follows it. A tag used as text inside record names concerns views that do not bind it as well.
void RecipeView::recipeTagChanged(int tagId, int value)
{
    HMIService *s = viewService();
    if (!s)
        return;
    const bool textTag = s->isRecipeTextTag(tagId);
    for (RecipeView *view : liveViews()) {
        const bool binds = view->m_recipeTagId == tagId || view->m_dataRecordTagId == tagId || view->m_nameTagId == tagId;
        if (!binds && !textTag)
            continue;
        // Compared before anything below moves the box, because renewing its text would change the
        // result.
        const bool sameName = view->m_nameTagId != -1
            && s->tagValue(view->m_nameTagId).toString() == view->m_recordBox->currentText();
        if (tagId == view->m_recipeTagId) {
            // One tag may be both the recipe and the record tag. Its value then picks both, so 3
            // means record 3 of recipe 3, and a value below 1 is ignored.
            if (tagId != view->m_dataRecordTagId) {
                view->followRecipeTag(value);
            } else if (value >= 1) {
                view->followRecipeTag(value);
                view->followDataRecordTag(value);
            }
        } else if (tagId == view->m_dataRecordTagId) {
            view->followDataRecordTag(value);
        } else if (textTag) {
            // The texts are kept by recipe id and record row, so the first record of recipe 2 has
            // the key "2_0".
            const QString key = QStringLiteral("%1_%2").arg(view->m_recipeId).arg(view->m_recordBox->currentIndex());
            if (s->getRecipeTextMap(key).values().contains(tagId)) {
                const int current = view->m_recordBox->currentIndex();
                // Setting the index a combo box already has does nothing, so it is moved away and
                // back to make it fetch the changed name. No record is loaded by this, as
                // activated is not sent.
                view->m_recordBox->setCurrentIndex(-1);
                view->m_recordBox->setCurrentIndex(current);
            }
            if (view->m_nameTagId != -1 && !sameName) {
                view->slot_dataRecordTagForNameIdChanged(s->tagValue(view->m_nameTagId));
                // The values came with the tag and not from the operator, so they do not count as
                // an edit.
                view->m_entries->setModified(false);
            }
        }
    }
}

// ---- over all views ------------------------------------------------------------------------

void RecipeView::clearDataRecordTagOfDeleted(int recipeId, int dataRecordId)
{
    HMIService *s = viewService();
    for (RecipeView *view : liveViews()) {
        // A recipe id of 0 stands for all recipes; otherwise just the views showing that recipe
        // are looked at.
        if (!s || view->m_dataRecordTagId == -1 || (recipeId != 0 && view->m_recipeId != recipeId))
            continue;
        // A tag that has moved on to another record in the meantime keeps its number.
        if (s->tagValue(view->m_dataRecordTagId).toInt() == dataRecordId)
            view->writeTag(view->m_dataRecordTagId, 0);
    }
}

void RecipeView::selectDataRecordInViews(int recipeId, const QString &name)
{
    for (RecipeView *view : liveViews()) {
        // The name is looked up in each view's own list, and a view without that record stays as
        // it is.
        if (!view->m_recipeNumber->text().isEmpty() && view->m_recipeId == recipeId)
            view->selectDataRecordByName(name);
    }
}

void RecipeView::removeDataRecordItem(int dataRecordId)
{
    // Row and text are noted before the removal, because removing a row shifts those below it:
    // with row 3 selected and row 1 removed, the same record is found again by its text at row 2.
    const int current = m_recordBox->currentIndex();
    const QString text = m_recordBox->currentText();
    const int row = m_names->rowOfId(dataRecordId);
    if (row == -1)
        return;
    m_names->removeRows(row, 1);
    if (row != current) {
        m_recordBox->setCurrentIndex(m_names->rowOfText(text));
    } else {
        // The selected record itself is gone, so the view is left without a selection; the values
        // in the table stay.
        clearRecordSelection();
    }
}

// Brings the views in line after a record was written or deleted elsewhere. changed means added or
// edited, otherwise the record was deleted. For deletions, record id 0 means all records of the
// recipe and recipe id 0 means any recipe.
void RecipeView::updateDataRecordInViews(int recipeId, int dataRecordId, bool changed)
{
    for (RecipeView *view : liveViews()) {
        if (view->m_recipeNumber->text().isEmpty())
            continue;
        const int current = view->m_recipeNumber->text().toInt();
        const int row = view->m_names->rowOfId(dataRecordId);
        if (current == recipeId && row != -1) {
            if (!changed) {
                // The id is known and the record was deleted, so its row goes from the list.
                view->removeDataRecordItem(dataRecordId);
            } else if (view->m_recordNumber->text().toInt() == dataRecordId && !view->m_recordNumber->text().isEmpty()) {
                // Just a view that has this very record open reloads it, and does so without
                // asking about its own unsaved edits.
                view->m_entries->loadDataRecord(view->m_recipeNumber->text(), view->m_recordNumber->text());
                view->m_entries->setModified(false);
            }
        } else if (current == recipeId) {
            if (changed) {
                // An id the view does not know was added elsewhere, so its name is fetched from
                // the database. It is entered without being selected: the index from before is put
                // back.
                QSqlQuery q;
                q.prepare(QStringLiteral("select DisplayName from DataRecords where recipeId=? and Id=?"));
                q.addBindValue(recipeId);
                q.addBindValue(dataRecordId);
                const QString name = q.exec() && q.next() ? q.value(0).toString() : QString();
                const int keep = view->m_recordBox->currentIndex();
                view->m_names->addDataRecord(dataRecordId, name, name, true);
                view->m_recordBox->setCurrentIndex(keep);
            } else if (dataRecordId == 0) {
                // All records of the recipe are gone, so both record tags are emptied as well and
                // stop naming one of them.
                view->m_names->clearDataRecords(true);
                view->clearRecordSelection();
                if (view->m_dataRecordTagId != -1)
                    view->writeTag(view->m_dataRecordTagId, 0);
                if (view->m_nameTagId != -1)
                    view->writeTag(view->m_nameTagId, QString());
            }
        } else if (recipeId == 0 && !changed) {
            if (dataRecordId != 0) {
                view->removeDataRecordItem(dataRecordId);
            } else {
                view->m_names->clearDataRecords(true);
                view->clearRecordSelection();
            }
        }
    }
}

void RecipeView::refreshRecipeInViews(int recipeId)
{
    for (RecipeView *view : liveViews()) {
        // followRecipeTag finds the recipe already shown, so this rereads the record names and
        // clears the selection while the entry layout stays as loaded.
        if (view->m_recipeBox->currentIndex() != -1
            && view->m_recipeBox->itemData(view->m_recipeBox->currentIndex(), Qt::UserRole).toInt() == recipeId)
            view->followRecipeTag(recipeId);
    }
}

// ---- events --------------------------------------------------------------------------------

bool RecipeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The first Enter on a row opens the editor and the second ends the edit: when the
            // current index leaves the cell, Qt commits and closes the editor, and
            // slot_currentRowChanged clears m_editStarted for the next round.
            if (!m_editStarted) {
                m_table->edit(m_table->currentIndex());
                m_editStarted = true;
            } else {
                const QModelIndex current = m_table->currentIndex();
                m_table->setCurrentIndex(QModelIndex());
                m_table->setCurrentIndex(current);
            }
        } else {
            // Another key may have begun an edit already, so the next Enter is treated as its end.
            m_editStarted = true;
            if (key->key() == Qt::Key_Home) {
                // Home and End go to the value cell of the first and last row. Returning true
                // keeps the table's own handling from moving the cell once more. In an empty table
                // index() gives an invalid index, which leaves no current cell.
                m_table->setCurrentIndex(m_entries->index(0, 1));
                return true;
            }
            if (key->key() == Qt::Key_End) {
                m_table->setCurrentIndex(m_entries->index(m_entries->rowCount() - 1, 1));
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Buttons, table and record box all pass through this filter, so the flag tells whether
        // the table was the last of them to lose the focus.
        m_tableLostFocus = watched == m_table;
    } else if (watched == m_recordBox && event->type() == QEvent::MouseButtonPress && m_namesContainTags) {
        // Names with tag placeholders may be out of date, so they are read again just before the
        // list opens. The reset drops the selection, hence the index is noted first and the number
        // field is set from the new list.
        const int current = m_recordBox->currentIndex();
        updateRecordComboBox(m_recipeBox->currentIndex());
        m_recordBox->setCurrentIndex(current);
        const int id = m_names->dataRecordId(current);
        m_recordNumber->setText(id == -1 ? QString() : QString::number(id));
    }
    return QSSWidget::eventFilter(watched, event);
}

void RecipeView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        QSqlQuery q;
        if (q.exec(QStringLiteral("select Id from RecipeList where Id > 0"))) {
            while (q.next()) {
                const int id = q.value(0).toInt();
                const int entry = recipeIndexOf(id);
                if (entry != -1)
                    m_recipeBox->setItemText(entry, RecipeManager::viewText(QStringLiteral("%1_DisplayName").arg(id)));
            }
        } else {
            PANEL_DEBUG << "RecipeView changeEvent:" << q.lastError().text();
        }
        m_status->setText(m_notes.isEmpty() ? QString() : QCoreApplication::translate("RecipeView", m_notes.toUtf8().constData()));
    } else if (event->type() == QEvent::FontChange) {
        for (QWidget *w : std::initializer_list<QWidget *>{ m_recipeLabel, m_recordLabel, m_recipeNumberLabel,
                                                            m_recordNumberLabel, m_recipeBox, m_recordBox, m_status,
                                                            m_table })
            w->setFont(font());
        // The header cells carry their font as model data, so a new font has to be set for each
        // column; the table's own font is set above.
        for (int column = 0; column < EntryTableModel::ColumnCount; ++column)
            m_entries->setHeaderData(column, Qt::Horizontal, font(), Qt::FontRole);
    }
    QSSWidget::changeEvent(event);
}

void RecipeView::resizeEvent(QResizeEvent *event)
{
    QSSWidget::resizeEvent(event);
    // The name and value columns share the width evenly, less a margin: a view 600 wide gives each
    // 272 here, and 280 in showEvent.
    m_table->setColumnWidth(0, width() / 2 - 28);
    m_table->setColumnWidth(1, width() / 2 - 28);
    m_listWidth = width();
    m_listHeight = height();
}

void RecipeView::showEvent(QShowEvent *event)
{
    QSSWidget::showEvent(event);
    m_table->setColumnWidth(0, width() / 2 - 20);
    m_table->setColumnWidth(1, width() / 2 - 20);
    // The list is read at each showing, so recipes added or removed while the view was hidden turn
    // up. Loading clears the selection, which is then restored from m_recipeId; moving the box
    // does not load the recipe again.
    loadRecipeData();
    if (m_recipeId != -1)
        m_recipeBox->setCurrentIndex(recipeIndexOf(m_recipeId));
}

void RecipeView::screenLeaveExtUpdate(bool entered)
{
    // Matters on leaving the screen with a recipe set: the update reads of its tags are cancelled,
    // as the values are no longer on view. Entering the screen does nothing here.
    if (entered || m_recipeId == -1 || !viewService())
        return;
    QList<int> ids;
    m_entries->tagIds(ids);
    viewService()->cancelUpdateReads(ids);
}
