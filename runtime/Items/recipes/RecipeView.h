/*
 * Declares one screen widget that is set up through Qt properties, driven through its slots, and
 * reached from elsewhere in the program through static calls that work on the live views. Settings
 * sit in plain fields. A setter whose body is written here only stores its value, so nothing on
 * the screen moves at that moment; the setters without a body are free to do more. A transfer has
 * separate start and finish steps, so what both need, such as its direction and its clock, lives
 * in fields and not in locals. Child widgets and models are held by pointers that start null.
 */
#ifndef RECIPEVIEW_H
#define RECIPEVIEW_H

#include "QSSWidget.h"

#include <QtCore/QBitArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QModelIndex>
#include <QtCore/QSize>
#include <QtCore/QVariant>
#include <QtGui/QPalette>

// Forward declarations are enough because the class holds these types only by pointer. Code that
// calls through an accessor such as table() has to include that type's own header.
class CustomComboBox;
class DataRecordNameComboBoxModel;
class EntryDelegate;
class EntryTableModel;
class QSSComboBox;
class QSSLabel;
class QSSLineEdit;
class QSSListView;
class QSSPushButton;
class RecipeTable;

// The screen item on which the operator picks a recipe and one of its data
// records, edits the record's values and works on it with a row of buttons
// (new, save, save as, delete, rename, synchronise, transfers, notes, print).
// Up to three tags follow its selection both ways: the recipe number, the
// data-record number and the data record's name. Every command lands in the
// operation record. GUI thread only.
class RecipeView : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(int recipeId READ recipeId WRITE setRecipeId)
    Q_PROPERTY(int recipeTagId READ recipeTagId WRITE setRecipeTagId)
    Q_PROPERTY(int dataRecordTagId READ dataRecordTagId WRITE setDataRecordTagId)
    Q_PROPERTY(int dataRecordTagForNameId READ dataRecordTagForNameId WRITE setDataRecordTagForNameId)
    Q_PROPERTY(int authorizationId READ authorizationId WRITE setAuthorizationId)
    Q_PROPERTY(bool authorizeVisible READ authorizeVisible WRITE setAuthorizeVisible)
    Q_PROPERTY(QBitArray buttonStatus READ buttonStatus WRITE setButtonStatus)
    Q_PROPERTY(bool editable READ editable WRITE setEditable)
    Q_PROPERTY(bool showTable READ showTable WRITE setShowTable)
    Q_PROPERTY(bool alternatingRowColors READ alternatingRowColors WRITE setAlternatingRowColors)
    Q_PROPERTY(bool forcedSave READ forcedSave WRITE setForcedSave)
    Q_PROPERTY(bool bulkTransfer READ bulkTransfer WRITE setBulkTransfer)
    Q_PROPERTY(bool newDataRecordFromPLC READ newDataRecordFromPLC WRITE setNewDataRecordFromPLC)
    Q_PROPERTY(bool display READ display WRITE setDisplay)
    Q_PROPERTY(QPalette palette READ viewPalette WRITE setViewPalette)
    Q_PROPERTY(QPalette tablePalette READ tablePalette WRITE setTablePalette)
    Q_PROPERTY(QPalette tableHeaderPalette READ tableHeaderPalette WRITE setTableHeaderPalette)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)
    Q_PROPERTY(QSize buttonSize READ buttonSize WRITE setButtonSize)
    Q_PROPERTY(bool DropDownMode READ dropDownMode WRITE setDropDownMode)
    Q_PROPERTY(bool PoPupMode READ popupMode WRITE setPopupMode)
    Q_PROPERTY(bool FollowSize READ followSize WRITE setFollowSize)
    Q_PROPERTY(int listWidth READ listWidth WRITE setListWidth)
    Q_PROPERTY(int listHeight READ listHeight WRITE setListHeight)

public:
    // Help to Print take the values 0 to 9, so ButtonCount is 10 only as long as it stays last.
    // Inserting an entry moves those after it, for instance Print from 9 to 10, and anything kept
    // by number, such as a bit position, would then mean another button.
    enum Button { Help = 0, New, Save, SaveAs, Delete, Synchronize, ToPlc, FromPlc, Rename, Print, ButtonCount };

    // With a parent, Qt deletes the view together with it; without one, the creator has to delete
    // it.
    explicit RecipeView(QWidget *parent = nullptr);
    ~RecipeView() override;

    int recipeId() const { return m_recipeId; }
    void setRecipeId(int id);
    // The id without selecting (a record's name needs the recipe before any selection).
    void setRecipeIdQuietly(int id) { m_recipeId = id; }
    int recipeTagId() const { return m_recipeTagId; }
    void setRecipeTagId(int id);
    int dataRecordTagId() const { return m_dataRecordTagId; }
    void setDataRecordTagId(int id);
    int dataRecordTagForNameId() const { return m_nameTagId; }
    void setDataRecordTagForNameId(int id);
    int authorizationId() const { return m_authorizationId; }
    // Only stores the id, so a change takes effect the next time something reads it.
    void setAuthorizationId(int id) { m_authorizationId = id; }
    bool authorizeVisible() const { return m_authorizeVisible; }
    void setAuthorizeVisible(bool on) { m_authorizeVisible = on; }
    QBitArray buttonStatus() const { return m_buttonStatus; }
    void setButtonStatus(const QBitArray &bits);
    bool editable() const { return m_editable; }
    void setEditable(bool on);
    bool showTable() const { return m_showTable; }
    void setShowTable(bool on);
    bool alternatingRowColors() const { return m_alternatingRowColors; }
    void setAlternatingRowColors(bool on);
    bool forcedSave() const { return m_forcedSave; }
    void setForcedSave(bool on) { m_forcedSave = on; }
    bool bulkTransfer() const { return m_bulkTransfer; }
    void setBulkTransfer(bool on);
    bool newDataRecordFromPLC() const { return m_newFromPlc; }
    void setNewDataRecordFromPLC(bool on) { m_newFromPlc = on; }
    bool display() const { return m_display; }
    void setDisplay(bool on);
    // Returns the palette stored in m_palette, not the one QWidget holds. The class redeclares the
    // palette property with this pair, so setProperty("palette", ...) reaches setViewPalette(),
    // while a direct call of setPalette() goes past it.
    QPalette viewPalette() const { return m_palette; }
    void setViewPalette(const QPalette &palette);
    // Unlike the view's own palette, neither table palette has a field here, so it can't be
    // answered inline.
    QPalette tablePalette() const;
    void setTablePalette(const QPalette &palette);
    QPalette tableHeaderPalette() const;
    void setTableHeaderPalette(const QPalette &palette);
    // The same split as with the palette: the styleSheet property leads to this pair, and
    // m_styleSheet is separate from the sheet QWidget keeps.
    QString viewStyleSheet() const { return m_styleSheet; }
    void setViewStyleSheet(const QString &sheet);
    QSize buttonSize() const { return m_buttonSize; }
    void setButtonSize(const QSize &size);
    bool dropDownMode() const { return m_dropDownMode; }
    // The property for this is spelled DropDownMode. Qt looks properties up by exact name, so
    // setProperty("dropDownMode", ...) would only create a dynamic property and never get here.
    void setDropDownMode(bool on) { m_dropDownMode = on; }
    bool popupMode() const { return m_popupMode; }
    // Independent of the drop-down mode: setting one does not clear the other, so both can be true
    // at once.
    void setPopupMode(bool on) { m_popupMode = on; }
    bool followSize() const { return m_followSize; }
    void setFollowSize(bool on) { m_followSize = on; }
    int listWidth() const { return m_listWidth; }
    // Stored as given, without a range check; zero and negative widths are kept too.
    void setListWidth(int w) { m_listWidth = w; }
    int listHeight() const { return m_listHeight; }
    void setListHeight(int h) { m_listHeight = h; }

    // Commands the system functions reach.
    bool newDataRecord();
    void setDataRecordToPlc(int statusTagId);

    void screenLeaveExtUpdate(bool entered) override;

    // Over every live view.
    static void clearDataRecordTagOfDeleted(int recipeId, int dataRecordId);
    static void selectDataRecordInViews(int recipeId, const QString &name);
    static void updateDataRecordInViews(int recipeId, int dataRecordId, bool changed);
    static void refreshRecipeInViews(int recipeId);
    static void recipeTagChanged(int tagId, int value);
    // The list is returned by value, so a view created or destroyed later doesn't change it. Its
    // pointers dangle once their view is gone, so fetch it afresh instead of keeping it.
    static QList<RecipeView *> views();

    // A transfer that the service never reports finished gives up after this
    // long (tests shorten it).
    static void setTransferLimitMs(int ms);
    // The limit is static and thus shared by all views; a test that shortens it has to set it
    // back, or later transfers run with the short limit.
    static int transferLimitMs();

    // Parts a host or a test reaches.
    EntryTableModel *entryModel() const { return m_entries; }
    DataRecordNameComboBoxModel *nameModel() const { return m_names; }
    QSSComboBox *recipeSelector() const { return m_recipeBox; }
    CustomComboBox *dataRecordSelector() const { return m_recordBox; }
    QSSListView *dataRecordList() const { return m_recordList; }
    RecipeTable *table() const { return m_table; }
    // QMap::value() gives null for a number without an entry and, unlike operator[], adds nothing
    // to the map. Callers have to test the result.
    QSSPushButton *button(int bit) const { return m_buttons.value(bit); }
    QString statusText() const;
    QString recipeNumberText() const;
    QString dataRecordNumberText() const;

public slots:
    void slot_recipeChanged(int index);
    void slot_dataRecordChanged(int index);
    void slot_itemClicked(const QModelIndex &index);
    void slot_helpButtonClicked();
    void slot_newButtonClicked();
    void slot_saveButtonClicked();
    // The defaulted arguments let a signal that carries just the value connect to this slot, as
    // well as one that adds two integers.
    void slot_dataRecordTagForNameIdChanged(const QVariant &value, int = 0, int = 0);
    void slot_deleteButtonClicked();
    void slot_deleteDataRecord();
    void slot_saveAsButtonClicked();
    // Matches QItemSelectionModel::currentRowChanged, where either index can be invalid: previous
    // on the first selection, current when the current item is cleared.
    void slot_currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void slot_synthronizeButtonClicked();
    void slot_toPlcButtonClicked();
    void slot_fromPlcButtonClicked();
    void slot_transferDataRecord();
    bool slot_save(bool add);
    // A separate overload, not a default argument, so a pointer-based connect has to choose with
    // QOverload<>::of or QOverload<bool>::of. A signal discards the bool result.
    bool slot_save();
    void slot_saveRecordAndOperationRecord();
    void slot_renameButtonClicked();
    void slot_print();
    void slot_elementValueChanged(const QString &name, const QString &oldValue, const QString &newValue);

protected:
    // Called for whichever objects the filter is installed on, so watched has to be checked first.
    // Returning true keeps the event from its target; false lets it through.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Qt calls this for font, palette and style changes as well as language changes, so the event
    // type decides what to do. Changing the style from here can bring on another call.
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Runs each time the view is shown, not just the first time, so work done here has to bear
    // repeating.
    void showEvent(QShowEvent *event) override;

private:
    void buildWidgets();
    void retranslate();
    void loadRecipeData();
    bool updateRecordComboBox(int recipeIndex);
    bool isDataRecordsHasTag(int recipeId);
    int recipeIndexOf(int recipeId) const;
    void selectDataRecordByName(const QString &name);
    void followRecipeTag(int recipeId);
    void followDataRecordTag(int dataRecordId);
    void clearRecordSelection();
    void removeDataRecordItem(int dataRecordId);
    void resetToDefaults();
    void runDataRecordChangedQuietly(int index);

    // Commands' shared steps.
    bool checkRights();
    bool recipeSelected();
    bool recipeNumberValid();
    void askSaveModified();
    bool confirmOverwrite(const QString &name);
    bool confirm(const QString &question);
    // A widget normally repaints only when control returns to the event loop; paintNow is for text
    // that must appear before a step that keeps the thread busy.
    void setStatus(const QString &text, bool paintNow = false);
    void writeTag(int tagId, const QVariant &value);
    void writeRecordTags(int id, const QString &name);
    void record(const QString &component, const QString &action);
    // Reads the recipe text at the moment of the call. A command that changes the selection first
    // would log the new recipe, so it should take the text beforehand and use the two-argument
    // form.
    void record(const QString &action) { record(currentRecipeText(), action); }
    QString currentRecipeText() const;
    QString currentRecordText() const;
    QString recordTextOfNumberField() const;
    int dataRecordNumber() const;
    void startTransfer(bool toDevice);
    void finishTransfer(int code);
    // Whether the controller took the last write of every tag of the recipe.
    bool writesTaken() const;

    // This id and the four after it start at -1, which keeps an unset id distinct from 0.
    int m_recipeId = -1;
    int m_recipeTagId = -1;
    int m_dataRecordTagId = -1;
    int m_nameTagId = -1;
    int m_authorizationId = -1;
    bool m_authorizeVisible = false;
    // Starts with no bits at all, and QBitArray::testBit() needs an index below size(), so compare
    // with the size before testing a button's bit.
    QBitArray m_buttonStatus;
    bool m_editable = true;
    bool m_showTable = true;
    bool m_alternatingRowColors = false;
    bool m_forcedSave = false;
    bool m_bulkTransfer = false;
    bool m_newFromPlc = false;
    bool m_display = false;
    QPalette m_palette;
    QString m_styleSheet;
    // Given explicitly because a default QSize is -1 by -1, which Qt treats as invalid.
    QSize m_buttonSize { 32, 32 };
    bool m_dropDownMode = true;
    bool m_popupMode = false;
    bool m_followSize = true;
    int m_listWidth = 0;
    int m_listHeight = 0;

    // Follows Qt's convention that -1 is no current item, since 0 is the first row.
    int m_currentRecordIndex = -1;
    // The flags from here to m_newRecord do not share a start value: m_firstFollow,
    // m_autoSaveSuppressed, m_withDisplayName and m_operatorAction start true, the others false.
    // Resetting them as a block to false would not restore the initial state.
    bool m_firstFollow = true;
    bool m_autoSaveSuppressed = true;
    bool m_editStarted = false;
    bool m_namesContainTags = false;
    bool m_saveAllowed = false;
    bool m_withDisplayName = true;
    bool m_operatorAction = true;
    bool m_toDevice = false;
    bool m_tableLostFocus = false;
    bool m_newRecord = false;
    QString m_notes;
    int m_transferStatusTag = -1;
    // Invalid until start() is called; elapsed() is undefined before that, so check isValid()
    // wherever no transfer may have begun.
    QElapsedTimer m_transferClock;

    // Null until assigned, as are the other child pointers below, so a setter that touches a child
    // has to allow for being called before the children exist.
    QSSLabel *m_recipeLabel = nullptr;
    QSSComboBox *m_recipeBox = nullptr;
    QSSLabel *m_recordLabel = nullptr;
    CustomComboBox *m_recordBox = nullptr;
    QSSLabel *m_recipeNumberLabel = nullptr;
    QSSLabel *m_recordNumberLabel = nullptr;
    QSSLineEdit *m_recipeNumber = nullptr;
    QSSLineEdit *m_recordNumber = nullptr;
    QSSListView *m_recordList = nullptr;
    RecipeTable *m_table = nullptr;
    QSSLineEdit *m_status = nullptr;
    // Keyed by Button value, so iteration runs in enum order whatever the order of insertion. The
    // map holds plain pointers: clearing it deletes no button.
    QMap<int, QSSPushButton *> m_buttons;
    DataRecordNameComboBoxModel *m_names = nullptr;
    EntryTableModel *m_entries = nullptr;
    EntryDelegate *m_delegate = nullptr;
};

#endif
