/*
 * Shows the rows of one alarm model, live or history, as a table with a header, a selected row, a
 * scroll bar and a set of buttons. setModelId() picks the model and wires it up; button clicks,
 * tag triggers, keys and the mouse then move m_topRow and m_currentRow or send signals to the
 * model, whose notices come back through the slots. Methods mark m_rowsDirty or m_headerDirty and
 * ask for a repaint. A filter makes the painted rows differ from the model's own, so acknowledging
 * and tag output first translate the row. Column status, widths and sequence depend on each other
 * through m_legacyMap.
 */
#include "AlarmView.h"

#include "AlarmLogModel.h"
#include "AlarmManager.h"
#include "AlarmModel.h"
#include "AlarmTranslate.h"
#include "ButtonItem.h"
#include "FilterDialog.h"
#include "HMIMetaInfo.h"
#include "AlarmPrintRecord.h"
#include "PrinterServer.h"
#include "RuntimePictures.h"
#include "ScrollBar.h"
#include "ShortVersionInfo.h"
#include "StreamVersion.h"
#include "TcpClient.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QCursor>
#include <QDataStream>
#include <QDir>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>

// Before C++17 a static constexpr member needs this definition as soon as something binds a
// reference to it, as qMax() does with its arguments.
constexpr int AlarmView::kColumnCount;
constexpr int AlarmView::kButtonSide;
constexpr int AlarmView::kHeaderHeight;

namespace {

constexpr int kTimerMs = 200;
// Column widths in multiples of the font's widest character, in the order of columnTitles(): Text
// gets 16, GR gets 3.
constexpr int kFactors[AlarmView::kColumnCount] = { 16, 4, 5, 6, 6, 5, 3, 5, 6, 6, 3, 6, 6 };
constexpr int kHistoryMode = 5;
// Both numbers are positions in columnTitles(): 9 is "Alarm Grade", 6 is "GR". The filter slots
// look them up in m_columnStatus.
constexpr int kGradeColumn = 9;
constexpr int kGroupColumn = 6;

// The fixed stream version keeps the bytes the same for the same list, which setColumnSequence()
// relies on when it compares bytes instead of entries.
QByteArray writeList(const QList<int> &list)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kProjectStreamVersion);
    out << list;
    return bytes;
}

// A damaged or cut-off stream gives an empty list rather than the entries read so far, so callers
// can judge the data by its size.
QList<int> readList(const QByteArray &bytes)
{
    QList<int> list;
    QDataStream in(bytes);
    in.setVersion(kProjectStreamVersion);
    in >> list;
    return in.status() == QDataStream::Ok ? list : QList<int>();
}

QList<int> range(int count)
{
    QList<int> list;
    for (int i = 0; i < count; ++i)
        list << i;
    return list;
}

} // namespace

AlarmView::AlarmView(QGraphicsItem *parent)
    : GraphicsWidget(parent)
    , m_scrollBar(new ScrollBar(this))
    , m_timer(new QTimer(this))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setFocusPolicy(Qt::StrongFocus);
    setFlags(flags() | ItemIsMovable | ItemIsSelectable | ItemIsFocusable);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::red);
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    const int w = QFontMetrics(font()).maxWidth();
    QList<int> widths;
    for (int factor : kFactors)
        widths << factor * w;
    m_widths = widths;
    m_columnWidths = writeList(widths);
    m_columnStatus = QBitArray(kColumnCount);
    // The first six columns, Text to State, are on at the start, matching the default sequence 0
    // to 5.
    for (int i = 0; i <= 5; ++i)
        m_columnStatus.setBit(i);
    m_columnSequence = writeList(range(6));
    m_columnPosition = writeList(range(kColumnCount));
    m_sequence = range(6);
    // Needs m_widths and m_sequence, so it comes after both are filled.
    rebuildDisplayWidths();

    m_scrollBar->hide();
    createButtons();
    setMinimumSize(360, 100);
    // The small panels cannot show a view larger than their screen.
    const int deviceType = HMIMetaInfo::deviceType();
    if ((deviceType == 4 || deviceType == 16) && HMIMetaInfo::screenSize().isValid())
        setMaximumSize(HMIMetaInfo::screenSize());
    connect(m_timer, &QTimer::timeout, this, &AlarmView::slot_timeout);
    m_timer->start(kTimerMs);
    recomputeRowHeight();
    updateLayout();
}

AlarmView::~AlarmView()
{
    m_timer->stop();
}

QFont AlarmView::font() const
{
    QFont f = GraphicsWidget::font();
    // The system alarms' view (model 0) shows texts of every panel language,
    // whatever the screen's font covers: it takes the CJK-capable family.
    if (m_modelId != 0 || HMIMetaInfo::projectVersion() < VERSION_0_8_8_9 || !scene() || isTemplate()
        || hasLanguageFont())
        return f;
    // pixelSize() is -1 for a font set in points; QFontInfo then supplies the size in pixels that
    // is really used.
    const int pixelSize = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    // Resolving a family asks the font database: once per pixel size, not per paint.
    if (m_fallbackFamily.isEmpty() || m_fallbackProbe.pixelSize() != pixelSize) {
        // QFontInfo names the family the system actually found for this request, which may be
        // another one when the requested family is not installed.
        m_fallbackProbe = QFont(QStringLiteral("Droid Sans Fallback"));
        m_fallbackProbe.setPixelSize(pixelSize);
        m_fallbackFamily = QFontInfo(m_fallbackProbe).family();
    }
    f.setFamily(m_fallbackFamily);
    return f;
}

// Update, Previous and Next get no slot here, because bindHistoryModel() connects them once there
// is a log to page through. A width of 0 leaves the size to the button's own default.
void AlarmView::createButtons()
{
    initRuntimePictures();
    addButton("PageUp", ":/images/item_page_up.png", 0, SLOT(slot_movePageUp()));
    addButton("PageDown", ":/images/item_page_down.png", 0, SLOT(slot_movePageDown()));
    addButton("ScrollLeft", ":/images/item_left.png", 0, SLOT(slot_scrollLeft()));
    addButton("Help", ":/images/item_help.png", 48, SLOT(slot_showHelpInfo()));
    addButton("Print", ":/images/item_print.png", 48, SLOT(slot_print()));
    addButton("Ack", ":/images/item_confirm.png", 48, SLOT(slot_emitAckSgnl()));
    addButton("Update", ":/images/item_from_plc.png", 48, nullptr)->hide();
    addButton("Previous", ":/images/item_page_left.png", 48, nullptr)->hide();
    addButton("Next", ":/images/item_page_right.png", 48, nullptr)->hide();
    addButton("ScrollRight", ":/images/item_right.png", 0, SLOT(slot_scrollRight()));
    addButton("Search", ":/images/item_search.png", 48, SLOT(slot_filter()))->hide();
}

ButtonItem *AlarmView::addButton(const char *name, const char *icon, int width, const char *slot)
{
    auto *button = width > 0 ? new ButtonItem(width, kButtonSide, this) : new ButtonItem(this);
    button->setObjectName(QLatin1String(name));
    button->setIcon(runtimeIcon(QLatin1String(icon)));
    button->setIconSize(QSizeF(button->width(), button->height()));
    // Without its picture (a build without the runtime's resources) the name tells the button.
    if (button->icon().isNull())
        button->setText(QLatin1String(name));
    // The slot arrives as text made by SLOT(), so the string form of connect() is needed; a
    // misspelt name shows up only at run time.
    if (slot)
        connect(button, SIGNAL(clicked()), this, slot);
    m_buttons.insert(QLatin1String(name), button);
    return button;
}

// An unknown name gives a null pointer, not a new entry in the map.
ButtonItem *AlarmView::button(const QString &name) const
{
    return m_buttons.value(name);
}

QString AlarmView::translateText(const QString &text)
{
    return alarmTranslateText(text);
}

// A title's position is the column number used throughout: in the status bits, the widths, the
// sequence and as the bit the filter slots test.
QStringList AlarmView::columnTitles()
{
    return { QStringLiteral("Text"),       QStringLiteral("Name"),       QStringLiteral("Number"),
             QStringLiteral("Time"),       QStringLiteral("Date"),       QStringLiteral("State"),
             QStringLiteral("GR"),         QStringLiteral("PLC"),        QStringLiteral("Fault time"),
             QStringLiteral("Alarm Grade"), QStringLiteral("Total times"), QStringLiteral("Start time"),
             QStringLiteral("End time") };
}

// ---- binding -----------------------------------------------------------------

void AlarmView::setModelId(int id)
{
    // Binds another model. The old model's signals to this view and the view's own signals to
    // whoever listens are cut first; otherwise a second call would acknowledge or page twice.
    m_modelId = id;
    if (m_liveModel)
        m_liveModel->disconnect(this);
    if (m_historyModel)
        m_historyModel->disconnect(this);
    // A null receiver cuts every listener of the signal, including the lambdas from
    // bindHistoryModel(), which could not be named here.
    disconnect(this, &AlarmView::ackClicked, nullptr, nullptr);
    disconnect(this, &AlarmView::updateLogModel, nullptr, nullptr);
    disconnect(this, &AlarmView::viewPrevious, nullptr, nullptr);
    disconnect(this, &AlarmView::viewNext, nullptr, nullptr);
    disconnect(this, &AlarmView::updateLogModelAccordingDay, nullptr, nullptr);
    disconnect(this, &AlarmView::viewPreviousAccordingDay, nullptr, nullptr);
    disconnect(this, &AlarmView::viewNextAccordingDay, nullptr, nullptr);
    // A live model wins; the history models are asked only when the id has no live one, so at most
    // one of the two pointers is set.
    m_liveModel = AlarmManager::liveModel(id);
    m_historyModel = m_liveModel ? nullptr : AlarmManager::historyModel(id);
    if (m_liveModel)
        bindLiveModel(m_liveModel);
    else if (m_historyModel)
        bindHistoryModel(m_historyModel);
    m_topRow = m_currentRow = 0;
    m_rowsDirty = m_headerDirty = true;
    // Which buttons belong on the view depends on the new model's alarmMode, so the choice is made
    // again after binding.
    setShowButtons(m_showButtons);
}

void AlarmView::bindLiveModel(AlarmModel *model)
{
    for (const char *name : { "Update", "Previous", "Next" })
        m_buttons.value(QLatin1String(name))->hide();
    connect(model, &QAbstractItemModel::dataChanged, this, &AlarmView::slot_dataChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &AlarmView::slot_rowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AlarmView::slot_rowsRemoved);
    connect(model, &AlarmModel::enableUpdate, this, &AlarmView::slot_alarmlogUpdate);
    connect(this, &AlarmView::ackClicked, model, &AlarmModel::slot_ackClicked);
    // The bytes equal the stored ones, so this only decodes them again and rebuilds the display
    // widths, without moving legacy columns a second time.
    setColumnSequence(m_columnSequence);
}

void AlarmView::bindHistoryModel(AlarmLogModel *model)
{
    model->setView(this);
    m_buttons.value(QStringLiteral("Ack"))->hide();
    model->init();
    // setModelId() does not cut the connections from the buttons to this view, so the unique flag
    // is what keeps one click from counting twice after a rebind.
    connect(m_buttons.value(QStringLiteral("Update")), &ButtonItem::clicked, this,
            &AlarmView::slot_emitUpdateLogModelSgnl, Qt::UniqueConnection);
    connect(m_buttons.value(QStringLiteral("Previous")), &ButtonItem::clicked, this,
            &AlarmView::slot_emitPreviousSgnl, Qt::UniqueConnection);
    connect(m_buttons.value(QStringLiteral("Next")), &ButtonItem::clicked, this, &AlarmView::slot_emitNextSgnl,
            Qt::UniqueConnection);
    // The lambda passes on the reset flag alone and leaves the model slot's second parameter at
    // its default. With the model as context, the connection ends when the model is destroyed.
    connect(this, &AlarmView::updateLogModel, model, [model](bool reset) { model->slot_updateModel(reset); });
    connect(this, &AlarmView::viewPrevious, model, &AlarmLogModel::slot_viewPrevios);
    connect(this, &AlarmView::viewNext, model, &AlarmLogModel::slot_viewNext);
    connect(this, &AlarmView::updateLogModelAccordingDay, model,
            [model](bool reset) { model->slot_updateModelAccordingDay(reset); });
    connect(this, &AlarmView::viewPreviousAccordingDay, model, &AlarmLogModel::slot_viewPreviosAccordingDay);
    connect(this, &AlarmView::viewNextAccordingDay, model, &AlarmLogModel::slot_viewNextAccordingDay);
    connect(model, &AlarmLogModel::enabledPreviousButton, this, &AlarmView::slot_enablePreviousButton);
    connect(model, &AlarmLogModel::enabledNextButton, this, &AlarmView::slot_enableNextButton);
    connect(model, &AlarmLogModel::enableUpdate, this, &AlarmView::slot_alarmlogUpdate);
    // Hands over settings that may have been made before the model was bound; their setters reach
    // a model only if one exists for the current id.
    model->setAccordingDay(m_accordingDateDisplay);
    model->setDisplayLeaveAlarm(m_isDisplayLeaveAlarm);
}

QObject *AlarmView::boundModel() const
{
    if (m_liveModel)
        return m_liveModel;
    return m_historyModel;
}

// The model whose rows are on the screen. With a filter this can be a copy, so its row numbers
// must not be used on the live model without modelRowOfShown().
QAbstractItemModel *AlarmView::paintedModel() const
{
    if (m_liveModel)
        return m_liveModel->activeModel();
    if (m_historyModel)
        return m_historyModel->activeModel();
    return nullptr;
}

// Gives -1 without a model, which matches no mode compared here, so such a view is treated as not
// being a history view.
int AlarmView::modelAlarmMode() const
{
    const QObject *model = boundModel();
    return model ? model->property("alarmMode").toInt() : -1;
}

bool AlarmView::hasAlarms() const
{
    return rowCount() > 0;
}

int AlarmView::rowCount() const
{
    if (m_liveModel)
        return m_liveModel->activeRowCount();
    return m_historyModel ? m_historyModel->activeRowCount() : 0;
}

// For a log, the model is told that the view is shown and then updates itself before the rows are
// checked, so the range check sees the new count.
void AlarmView::refresh()
{
    if (m_historyModel) {
        m_shown = true;
        m_historyModel->setViewShown(true);
        m_historyModel->slot_updateModel(true, true);
    }
    keepRowsInRange();
    repaint();
}

// When the selected row no longer exists, the view goes back to the top. With row 7 selected and 7
// rows left, the last one is row 6, so both positions become 0.
void AlarmView::keepRowsInRange()
{
    const int n = rowCount();
    if (n <= m_currentRow) {
        m_topRow = m_currentRow = 0;
        m_rowsDirty = true;
    }
}

void AlarmView::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_currentRow = row;
    // Scrolls just far enough to bring the row into sight: with 5 rows visible from row 0,
    // choosing row 7 gives 7 - 5 + 1 = 3 as the top row. At least one row is assumed visible
    // before the first layout.
    const int shown = qMax(1, m_visibleRows);
    if (m_currentRow < m_topRow)
        m_topRow = m_currentRow;
    else if (m_currentRow >= m_topRow + shown)
        m_topRow = m_currentRow - shown + 1;
    m_rowsDirty = true;
    repaint();
}

void AlarmView::repaint()
{
    updateIfVisible();
}

// ---- properties --------------------------------------------------------------

void AlarmView::setAccordingDateDisplay(bool on)
{
    // Stored even when there is no history model for the id; bindHistoryModel() passes it on
    // later.
    m_accordingDateDisplay = on;
    if (AlarmLogModel *model = AlarmManager::historyModel(m_modelId))
        model->setAccordingDay(on);
}

void AlarmView::setDisplayLeaveAlarm(bool on)
{
    m_isDisplayLeaveAlarm = on;
    if (AlarmLogModel *model = AlarmManager::historyModel(m_modelId))
        model->setDisplayLeaveAlarm(on);
}

// Takes 13 bits as they are and converts the 12 of older projects. For those it also fills
// m_legacyMap, which the width and sequence setters use, so the status has to be set before them.
void AlarmView::setColumnStatus(const QBitArray &status)
{
    if (status.size() == kColumnCount) {
        // Setting the same status again keeps the legacy map. The view passes its own, already
        // converted status back in here, and clearing the map then would lose the conversion.
        if (status != m_columnStatus) {
            m_legacyMap.clear();
            m_columnStatus = status;
        }
        return;
    }
    m_columnStatus = QBitArray(kColumnCount);
    m_legacyMap.clear();
    // Older projects had no "Alarm Grade" column: their columns from 9 on move one up.
    if (status.size() == 12) {
        for (int i = 0; i < 12; ++i)
            m_legacyMap.insert(i, i < 9 ? i : i + 1);
    }
    // Old bit 8 stays at 8 while old bit 9 lands on 10, so the grade column 9 stays off. With any
    // other size the map is empty and all columns are off.
    for (auto it = m_legacyMap.cbegin(); it != m_legacyMap.cend(); ++it)
        m_columnStatus.setBit(it.value(), status.testBit(it.key()));
}

void AlarmView::setColumnWidths(const QByteArray &bytes)
{
    const QList<int> read = readList(bytes);
    if (read.size() == kColumnCount) {
        m_widths = read;
        m_columnWidths = bytes;
    } else {
        // Starts from the present widths and overwrites only the mapped columns, so column 9 keeps
        // its width. A mapped column missing from the old list gets 0; without a legacy map the
        // widths do not change.
        QList<int> widths = readList(m_columnWidths);
        for (auto it = m_legacyMap.cbegin(); it != m_legacyMap.cend(); ++it) {
            if (it.value() < widths.size())
                widths[it.value()] = it.key() < read.size() ? read.at(it.key()) : 0;
        }
        m_widths = widths;
        m_columnWidths = writeList(widths);
    }
    // The display widths are stored in sequence order, so they have to be rebuilt after the widths
    // change.
    setColumnSequence(m_columnSequence);
}

// Sets which columns are shown and in what order. Legacy entries are converted, 9 becoming 10, and
// stored in their new form, so that giving the stored bytes back later takes the other branch and
// does not convert them twice.
void AlarmView::setColumnSequence(const QByteArray &bytes)
{
    if (bytes != m_columnSequence) {
        m_columnSequence = bytes;
        m_sequence = readList(bytes);
        m_headerDirty = true;
        if (!m_legacyMap.isEmpty()) {
            for (int &entry : m_sequence)
                entry = m_legacyMap.value(entry, 0);
            m_columnSequence = writeList(m_sequence);
        }
    } else {
        m_sequence = readList(bytes);
    }
    rebuildDisplayWidths();
}

void AlarmView::rebuildDisplayWidths()
{
    // One width per shown column, in display order; a column number without a width gets 0. The
    // first column is then held inside the sequence, and at 0 when the sequence is empty.
    m_displayWidths.clear();
    for (int column : qAsConst(m_sequence))
        m_displayWidths << m_widths.value(column, 0);
    m_firstColumn = qBound(0, m_firstColumn, qMax(0, m_sequence.size() - 1));
}

// The scroll thumb starts right below the header, so its start moves with the header's height.
void AlarmView::setHeaderHidden(bool hidden)
{
    m_headerHeight = hidden ? 0 : kHeaderHeight;
    m_thumbY = m_headerHeight;
}

// Hides every button first and shows the fitting ones after. Ack and the three log buttons exclude
// each other by alarm mode; Search is in neither list and so ends up hidden.
void AlarmView::setShowButtons(bool on)
{
    m_showButtons = on;
    for (ButtonItem *button : qAsConst(m_buttons))
        button->setVisible(false);
    if (on) {
        for (const char *name : { "Print", "Help", "ScrollLeft", "ScrollRight", "PageUp", "PageDown" })
            m_buttons.value(QLatin1String(name))->show();
        const bool history = modelAlarmMode() == kHistoryMode;
        for (const char *name : { "Update", "Previous", "Next" })
            m_buttons.value(QLatin1String(name))->setVisible(history);
        m_buttons.value(QStringLiteral("Ack"))->setVisible(!history);
    }
    updateLayout();
    repaint();
}

void AlarmView::setInitialized(bool on)
{
    // Applies the stored column settings again and then the layout and buttons, with the status
    // ahead of the sequence.
    m_initialized = on;
    setColumnStatus(m_columnStatus);
    const QByteArray sequence = m_columnSequence;
    setColumnSequence(sequence);
    updateLayout();
    setShowButtons(m_showButtons);
    if (boundModel())
        setColumnSequence(m_columnSequence);
}

// ---- rights and triggers -----------------------------------------------------

bool AlarmView::allowed() const
{
    // The id -1 means that no right is needed and the user model is not asked. Otherwise the
    // question may bring up the logon dialog, so this belongs in operator actions only.
    return m_authorizationId == -1 || userModel()->checkAuthority(m_authorizationId, true);
}

bool AlarmView::sceneShown() const
{
    return !scene() || scene()->property("isVisible").toBool();
}

bool AlarmView::triggered(const QVariant &value) const
{
    // Only a true value on a shown screen counts. A tag that goes from 0 to 1 and back to 0
    // therefore acts once.
    return sceneShown() && value.toBool();
}

void AlarmView::slot_previousDayIdChanged(const QVariant &value, int, int)
{
    // The tag follows the button's enabled state, so it cannot page further back than the button
    // would, even while the button itself is hidden.
    const ButtonItem *previous = m_buttons.value(QStringLiteral("Previous"));
    if (triggered(value) && previous && previous->isEnabled())
        slot_emitPreviousSgnl();
}

// The "last part" and "previous day" tags do the same thing; m_accordingDateDisplay decides later
// which kind of step it is.
void AlarmView::slot_lastPartIdChanged(const QVariant &value, int tagId, int status)
{
    slot_previousDayIdChanged(value, tagId, status);
}

void AlarmView::slot_todayIdChanged(const QVariant &value, int, int)
{
    if (triggered(value))
        slot_emitUpdateLogModelSgnl();
}

void AlarmView::slot_nextDayIdChanged(const QVariant &value, int, int)
{
    const ButtonItem *next = m_buttons.value(QStringLiteral("Next"));
    if (triggered(value) && next && next->isEnabled())
        slot_emitNextSgnl();
}

void AlarmView::slot_nextPartIdChanged(const QVariant &value, int tagId, int status)
{
    slot_nextDayIdChanged(value, tagId, status);
}

void AlarmView::slot_lastPageIdChanged(const QVariant &value, int, int)
{
    if (triggered(value))
        slot_movePageUp();
}

void AlarmView::slot_nextPageIdChanged(const QVariant &value, int, int)
{
    if (triggered(value))
        slot_movePageDown();
}

void AlarmView::slot_alarmFilterGradeTagIdChanged(const QVariant &value, int, int)
{
    // The grade filter follows its tag only while the grade column is switched on.
    if (!m_columnStatus.testBit(kGradeColumn))
        return;
    if (m_liveModel)
        m_liveModel->setGradeFilter(value);
    else if (m_historyModel)
        m_historyModel->setGradeFilter(value);
    // The filter can leave fewer rows than before, so the selection is checked before the repaint.
    keepRowsInRange();
    m_rowsDirty = true;
    repaint();
}

void AlarmView::slot_alarmFilterGroupTagIdChanged(const QVariant &value, int, int)
{
    if (!m_columnStatus.testBit(kGroupColumn))
        return;
    if (m_liveModel)
        m_liveModel->setGroupFilter(value);
    else if (m_historyModel)
        m_historyModel->setGroupFilter(value);
    keepRowsInRange();
    m_rowsDirty = true;
    repaint();
}

// ---- selection and paging ----------------------------------------------------

bool AlarmView::moveUpOnce()
{
    // The result says whether the selection moved; keyPressEvent() needs it to pass the key on at
    // the top of the list. The view scrolls only when the selection already stands on its first
    // row.
    if (!boundModel() || m_currentRow < 1)
        return false;
    if (m_currentRow == m_topRow)
        --m_topRow;
    --m_currentRow;
    m_rowsDirty = true;
    return true;
}

bool AlarmView::moveDownOnce()
{
    if (!boundModel())
        return false;
    const int n = rowCount();
    // The last row in sight, or the last row there is. With top row 2, 5 visible and 20 rows this
    // is 6; stepping down from row 6 makes the top row 3 and the selection 7.
    m_lastVisibleRow = n > m_topRow + m_visibleRows - 1 ? m_topRow + m_visibleRows - 1 : n - 1;
    if (m_currentRow >= n - 1)
        return false;
    if (m_currentRow == m_lastVisibleRow)
        ++m_topRow;
    ++m_currentRow;
    m_rowsDirty = true;
    return true;
}

void AlarmView::slot_moveUp()
{
    if (moveUpOnce())
        repaint();
}

void AlarmView::slot_moveDown()
{
    if (moveDownOnce())
        repaint();
}

// Asks for the right and leaves the move to pageUp(), which turnPagesByItself() calls directly
// without that question.
void AlarmView::slot_movePageUp()
{
    if (allowed())
        pageUp();
}

// Without room for a whole row there are no pages to turn.
void AlarmView::pageUp()
{
    if (!boundModel() || rowCount() == 0 || m_visibleRows <= 0)
        return;
    // With 5 visible rows, top row 12 goes to 7, while top row 3 goes to 0 instead of below it.
    // The selection moves to the first row of the new page.
    if (m_topRow < m_visibleRows) {
        m_topRow = 0;
        m_lastVisibleRow = m_visibleRows - 1;
    } else {
        m_lastVisibleRow = m_topRow - 1;
        m_topRow -= m_visibleRows;
    }
    m_currentRow = m_topRow;
    placeScrollThumb(0);
    m_rowsDirty = true;
    repaint();
}

void AlarmView::slot_movePageDown()
{
    if (allowed())
        pageDown();
}

void AlarmView::pageDown()
{
    const int n = rowCount();
    if (!boundModel() || n == 0 || m_visibleRows <= 0)
        return;
    // With 5 visible and 12 rows, top row 5 goes to 10 and the last visible row is 11. The next
    // try gives 15, which is past the end, so nothing changes.
    const int t = m_topRow + m_visibleRows;
    if (t < n) {
        m_topRow = t;
        m_lastVisibleRow = t + m_visibleRows - 1 < n ? t + m_visibleRows - 1 : n - 1;
    } else if (m_topRow > n) {
        m_topRow = 0;
    } else {
        return;
    }
    m_currentRow = m_topRow;
    if (m_topRow != 0) {
        updateScrollBar();
        placeScrollThumb(1);
    }
    m_rowsDirty = true;
    repaint();
}

void AlarmView::slot_scrollLeft()
{
    if (!allowed())
        return;
    // Sideways scrolling goes by whole columns: m_firstColumn is the place in the sequence where
    // painting starts, not a column number.
    if (m_firstColumn >= 1)
        --m_firstColumn;
    m_headerDirty = true;
    repaint();
}

void AlarmView::slot_scrollRight()
{
    if (!allowed())
        return;
    if (m_firstColumn < m_sequence.size() - 1)
        ++m_firstColumn;
    m_headerDirty = true;
    repaint();
}

// ---- model notices -----------------------------------------------------------

void AlarmView::slot_dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // The first change after creation marks the rows dirty; later ones only ask for a repaint, and
    // only if they touch rows in sight.
    if (!m_sawDataChange) {
        m_sawDataChange = true;
        m_rowsDirty = true;
    }
    // The upper limit takes in one row more than the whole ones, which covers a row cut off at the
    // bottom edge.
    auto inSight = [this](int row) { return row >= m_topRow && row <= m_topRow + m_visibleRows; };
    if (inSight(topLeft.row()) || inSight(bottomRight.row()))
        repaint();
}

void AlarmView::slot_rowsInserted(const QModelIndex &, int first, int last)
{
    const int n = rowCount();
    // The counter reaches 101 only from 100, the value slot_rowsRemoved() sets when the list
    // becomes empty. So the first insertion after an empty list marks the rows dirty, and the next
    // one puts the counter back to 0.
    if (++m_insertCounter == 101)
        m_rowsDirty = true;
    else
        m_insertCounter = 0;
    // New rows enter at the top: keep the alarms in sight in sight.
    if (m_topRow != 0) {
        if (n < m_topRow) {
            m_topRow = 0;
            m_lastVisibleRow = m_visibleRows - 1;
        } else {
            // With top row 4 and selection 6, two new rows make them 6 and 8, so the same alarms
            // stay in place. At top row 0 nothing is shifted and the new alarms come into view.
            m_topRow += last - first + 1;
            m_currentRow += last - first + 1;
        }
    }
    repaint();
    // The screen is asked to open before the view shows itself; slot_rowsRemoved() does the
    // reverse once the last row has gone.
    if (m_autoDisplay && n > 0) {
        emit autoShow(m_screenId);
        show();
    }
    writeTotal();
}

void AlarmView::slot_rowsRemoved(const QModelIndex &, int first, int last)
{
    // The signal comes after the removal, so this is already the new count.
    const int n = rowCount();
    if (n == 0) {
        m_rowsDirty = true;
        m_insertCounter = 100;
    }
    m_lastVisibleRow = m_topRow + m_visibleRows - 1;
    // Applies when the selected row fell off the end. With 5 visible, top and selection both at 10
    // and one row removed to leave 10, the top becomes 5 and the selection 9, the last row.
    if (n <= m_lastVisibleRow && n <= m_currentRow) {
        if (m_topRow == m_currentRow)
            m_topRow = m_currentRow - m_visibleRows;
        m_currentRow -= last - first + 1;
    }
    // The steps above can go below zero, for instance 0 - 5 when the list empties at the first
    // page.
    m_topRow = qMax(0, m_topRow);
    m_currentRow = qMax(0, m_currentRow);
    m_rowsDirty = true;
    repaint();
    if (m_autoDisplay && n == 0) {
        emit autoHide(m_screenId);
        hide();
    }
    writeTotal();
}

void AlarmView::slot_alarmlogUpdate()
{
    const int n = rowCount();
    // Rows arriving in a log that was empty have to be built anew; further updates repaint without
    // that.
    if (m_logWasEmpty && n >= 1) {
        m_rowsDirty = true;
        m_logWasEmpty = false;
    } else if (n < 1) {
        m_logWasEmpty = true;
    }
    if (n <= m_currentRow) {
        m_topRow = m_currentRow = 0;
        m_rowsDirty = true;
    }
    repaint();
    writeTotal();
}

void AlarmView::writeTotal()
{
    // -1 means that no tag has been assigned for the total.
    if (m_totalNumId == -1)
        return;
    if (m_liveModel)
        m_liveModel->writeRowCountToTag(m_totalNumId);
    else if (m_historyModel)
        m_historyModel->setTotalNumTagValue(m_totalNumId);
}

// ---- the focused alarm -------------------------------------------------------

// With a filter the painted rows are a copy: find the model's own row of the
// alarm that the shown row holds.
int AlarmView::modelRowOfShown(int shownRow) const
{
    if (!m_liveModel || shownRow < 0 || shownRow >= rowCount())
        return -1;
    // Without a filter the painted model is the live one and the row can be used as it is.
    QAbstractItemModel *shown = m_liveModel->activeModel();
    if (shown == m_liveModel)
        return shownRow;
    const QModelIndex first = shown->index(shownRow, AlarmModel::TextColumn);
    bool ok = false;
    // The conversion fails on an empty id. Such rows, and those with a negative id, are looked up
    // by alarm number together with their values text instead.
    const int id = first.data(AlarmModel::IdRole).toString().toInt(&ok);
    if (ok && id >= 0)
        return m_liveModel->rowOfId(id);
    return m_liveModel->rowOfSystemContent(shown->index(shownRow, AlarmModel::NumberColumn).data(Qt::EditRole).toInt(),
                                           first.data(AlarmModel::ValuesRole).toString());
}

void AlarmView::writeFocusedRowOutputs()
{
    if (m_liveModel) {
        // Live rows have to be translated from the shown row first, and nothing is written if that
        // fails. The history branch uses the shown row directly.
        const int row = modelRowOfShown(m_currentRow);
        if (row < 0)
            return;
        m_liveModel->writeNumberToTag(m_alarmNumberId, row);
        m_liveModel->writeTextToTag(m_alarmTextId, row);
        m_liveModel->writeClassToTag(m_alarmClassId, row);
        m_liveModel->writeToTag(m_alarmInfotextId, translateText(m_liveModel->infoText(row)));
        m_liveModel->writeDateTimeToTag(m_alarmDatetimeId, row);
    } else if (m_historyModel) {
        const int row = m_currentRow;
        m_historyModel->writeNumberToTag(m_alarmNumberId, row);
        m_historyModel->writeTextToTag(m_alarmTextId, row);
        m_historyModel->writeClassToTag(m_alarmClassId, row);
        m_historyModel->writeToTag(m_alarmInfotextId, translateText(m_historyModel->infoText(row)));
        m_historyModel->writeDateTimeToTag(m_alarmDatetimeId, row);
    }
}

void AlarmView::slot_emitAckSgnl()
{
    if (!m_liveModel || !allowed())
        return;
    // The model expects its own row number. Sending the painted one would acknowledge a different
    // alarm while a filter is on.
    const int row = modelRowOfShown(m_currentRow);
    if (row >= 0)
        emit ackClicked(row);
}

void AlarmView::slot_showHelpInfo()
{
    if (!boundModel() || !allowed())
        return;
    const bool rowShown = m_currentRow >= 0 && m_currentRow < rowCount();
    QString text;
    if (m_liveModel) {
        const int row = modelRowOfShown(m_currentRow);
        if (row >= 0)
            text = m_liveModel->infoText(row);
    } else {
        // boundModel() was checked above, so without a live model the history model must be there.
        text = m_historyModel->infoText(m_currentRow);
    }
    text = translateText(text);
    // The key always answers: an empty tip would show nothing at all.
    if (text.isEmpty())
        text = rowShown ? tr("This alarm has no help text.") : tr("No alarm is selected.");
    QToolTip::showText(QCursor::pos(), text);
}

// ---- log paging --------------------------------------------------------------

void AlarmView::slot_emitUpdateLogModelSgnl()
{
    if (!m_historyModel || !allowed())
        return;
    // The newly loaded part of the log is shown from its first row.
    m_topRow = 0;
    const ButtonItem *update = m_buttons.value(QStringLiteral("Update"));
    // A filtered log ignores the display by day and reloads as a whole, provided its button is
    // enabled.
    if (modelAlarmMode() == kHistoryMode && m_historyModel->filterMode()) {
        if (!update->isEnabled())
            return;
        emit updateLogModel(true);
    } else if (m_accordingDateDisplay) {
        emit updateLogModelAccordingDay(true);
    } else {
        emit updateLogModel(true);
    }
    repaint();
}

void AlarmView::slot_emitPreviousSgnl()
{
    if (!m_historyModel || !allowed())
        return;
    m_topRow = 0;
    const bool enabled = m_buttons.value(QStringLiteral("Previous"))->isEnabled();
    // As with the update, a filter takes precedence over paging by day, and a disabled button then
    // stops the step.
    if (modelAlarmMode() == kHistoryMode && m_historyModel->filterMode()) {
        if (!enabled)
            return;
        emit viewPrevious();
    } else if (m_accordingDateDisplay || !enabled) {
        emit viewPreviousAccordingDay();
    } else {
        emit viewPrevious();
    }
    repaint();
}

void AlarmView::slot_emitNextSgnl()
{
    if (!m_historyModel || !allowed())
        return;
    m_topRow = 0;
    const bool enabled = m_buttons.value(QStringLiteral("Next"))->isEnabled();
    // The same precedence as in the other direction: filter first, then paging by day, then plain
    // paging.
    if (modelAlarmMode() == kHistoryMode && m_historyModel->filterMode()) {
        if (!enabled)
            return;
        emit viewNext();
    } else if (m_accordingDateDisplay) {
        emit viewNextAccordingDay();
    } else {
        emit viewNext();
    }
    repaint();
}

void AlarmView::slot_enablePreviousButton(bool enabled)
{
    m_buttons.value(QStringLiteral("Previous"))->setEnabled(enabled);
}

void AlarmView::slot_enableNextButton(bool enabled)
{
    m_buttons.value(QStringLiteral("Next"))->setEnabled(enabled);
}

void AlarmView::setScreenActive(bool shown)
{
    m_shown = shown;
    if (!m_historyModel)
        return;
    // The model learns whether it is being watched in both cases, but reloads only on becoming
    // visible, by day or as a whole as it is set, and without a reset.
    m_historyModel->setViewShown(shown);
    if (!shown)
        return;
    if (m_historyModel->accordingDay())
        m_historyModel->slot_updateModelAccordingDay(false, true);
    else
        m_historyModel->slot_updateModel(false, true);
}

void AlarmView::slot_filter()
{
    if (!m_historyModel || !allowed())
        return;
    // The dialog is created on first use and kept, so later calls open the same one. exec()
    // returns only after it is closed.
    if (!m_filterDialog)
        m_filterDialog = std::make_unique<FilterDialog>(m_historyModel, HMIMetaInfo::mainWidget());
    m_filterDialog->exec();
}

// ---- printing ----------------------------------------------------------------

void AlarmView::slot_print()
{
    PrinterServer *printer = PrinterServer::instance();
    // One job at a time: while the printer thread runs, another request is dropped, and the rights
    // question is not even asked.
    if (!boundModel() || printer->isRunning() || !allowed())
        return;
    QDir().mkpath(UtilsHelper::boardPath(QStringLiteral("/home/temp")));
    AlarmPrintRecord record;
    record.dpi = m_headerImage ? m_headerImage->logicalDpiY() : 0;
    // Prints the rows as they are painted, so an active filter also applies to the printout.
    record.model = paintedModel();
    // The server copies the rows now: the job does not depend on this view living on.
    printer->setPrintSource(&record, m_liveModel ? PrinterServer::CurrentAlarms : PrinterServer::AlarmLog);
    printer->start(QThread::InheritPriority);
}

// ---- timer and automatic page turning ----------------------------------------

void AlarmView::slot_timeout()
{
    repaint();
    // The offset moves one step every 200 ms and includes the end value: for a length of 3 it runs
    // 0, 1, 2, 3 and then 0 again.
    if (++m_marqueeOffset > m_textLength)
        m_marqueeOffset = 0;
}

void AlarmView::turnPagesByItself()
{
    QAbstractItemModel *model = paintedModel();
    if (!model)
        return;
    const int n = model->rowCount();
    QStringList states;
    states.reserve(n);
    // Column 5 is State. The texts are kept as a list, so a changed order of rows counts as a
    // change too.
    for (int row = 0; row < n; ++row)
        states << model->index(row, 5).data(Qt::DisplayRole).toString();
    bool turn = false;
    // More rows than last remembered turn the page only in sort mode 2, and only then is the count
    // stored. The states are compared only when the count has not grown.
    if (n > m_lastRowCount) {
        if (boundModel()->property("alarmSortMode").toInt() == 2) {
            m_lastRowCount = n;
            turn = true;
        }
    } else if (states != m_lastStates) {
        m_lastStates = states;
        turn = true;
    }
    // Not from inside paint, and not through the rights question: a turn the
    // view makes by itself must never open the logon dialog.
    if (turn) {
        // Runs once control is back in the event loop, and not at all if the view is destroyed
        // before that. With the top row at 0, pageUp() also puts the selection on the first row.
        QTimer::singleShot(0, this, [this] {
            m_topRow = 0;
            pageUp();
        });
    }
}

// ---- events ------------------------------------------------------------------

bool AlarmView::event(QEvent *event)
{
    switch (event->type()) {
    // Swallows the event behind deleteLater(), so that call does not destroy the view; it has to
    // be deleted directly or by its parent.
    case QEvent::DeferredDelete:
        return true;
    case QEvent::LanguageChange:
        if (boundModel()) {
            m_headerDirty = true;
            // A live model has its texts translated again before the rows are marked dirty, so the
            // repaint finds the new ones.
            if (m_liveModel)
                m_liveModel->retranslateTexts();
            if (m_filterDialog)
                m_filterDialog->languageChange();
            m_rowsDirty = true;
            repaint();
        }
        break;
    case QEvent::FontChange:
        setColumnStatus(m_columnStatus);
        break;
    case QEvent::Close:
        // Closing the view of the system alarms, model 0, also tells the model to delete them.
        if (m_modelId == 0 && m_liveModel)
            m_liveModel->slot_deleteSysAlarm();
        break;
    default:
        break;
    }
    return GraphicsWidget::event(event);
}

QVariant AlarmView::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The change is announced before it takes effect. A view that opens by itself thus has the
    // screen saver removed while it is still coming up.
    if (change == ItemVisibleChange && value.toBool() && scene() && m_autoDisplay
        && HMIMetaInfo::isScreenSaverVisible())
        TcpClient::instance()->sendMessage(QStringLiteral("deleteSaver"), QByteArray());
    return GraphicsWidget::itemChange(change, value);
}

void AlarmView::focusInEvent(QFocusEvent *event)
{
    m_rowsDirty = true;
    // The scroll bar belongs to the focus: it is updated here and hidden again in focusOutEvent().
    updateScrollBar();
    repaint();
    GraphicsWidget::focusInEvent(event);
}

void AlarmView::focusOutEvent(QFocusEvent *event)
{
    m_rowsDirty = true;
    m_scrollBar->hide();
    repaint();
    GraphicsWidget::focusOutEvent(event);
}

void AlarmView::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    // The base class handles the new size first; the layout, the rows and the header are worked
    // out from it afterwards.
    GraphicsWidget::resizeEvent(event);
    updateLayout();
    m_rowsDirty = m_headerDirty = true;
    repaint();
}

void AlarmView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepted even when nothing follows, so the press does not go on to items underneath.
    event->accept();
    if (!allowed())
        return;
    // Without a model there are no rows to select, but the header can still be pressed.
    if (!boundModel()) {
        if (event->pos().y() < m_headerHeight)
            pressHeader(event->pos());
        return;
    }
    m_pressed = true;
    m_lastPoint = event->pos().toPoint();
    const int y = int(event->pos().y());
    if (y < m_headerHeight) {
        pressHeader(event->pos());
        return;
    }
    // With rows 20 high, a press 45 below the header gives 45 / 20 = 2, the third row in sight.
    // The cut-off strip under the last whole row is ignored.
    const int r = m_rowHeight > 0 ? (y - m_headerHeight) / m_rowHeight : 0;
    if (r >= m_visibleRows)
        return;
    if (m_topRow + r < rowCount()) {
        m_currentRow = m_topRow + r;
        m_rowsDirty = true;
    }
    // Also reached after a press below the last filled row: the selection then stays and its
    // values are written to the tags again.
    writeFocusedRowOutputs();
    repaint();
}

void AlarmView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Keys not used here, and arrows at either end of the list, are ignored so that the event can
    // travel on to the parent.
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || rowCount() < 1) {
        event->ignore();
        return;
    }
    const bool moved = key == Qt::Key_Up ? moveUpOnce() : moveDownOnce();
    if (!moved) {
        event->ignore();
        return;
    }
    // The number tells the thumb which move was made: 0 and 1 are page up and down, 2 and 3 one
    // row up and down.
    placeScrollThumb(key == Qt::Key_Up ? 2 : 3);
    repaint();
    event->accept();
}
