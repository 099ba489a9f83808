/*
 * Draws a text-list field as a plain label or a combo box and opens the drop-down list that writes
 * a picked entry. All fields borrow one hidden combo box for its style and one list widget, so
 * each use first loads the field's own style sheet, and opening the list also loads its font,
 * entries and owner. Entries come from a project text list or, in scripted mode, from texts and
 * values a script supplies. A press runs the access checks, then showPopup places the list; the
 * list itself calls back into writeIndex.
 */
#include "SymbolicIOField.h"

#include "ComboBoxListView.h"
#include "HMIService.h"
#include "ItemSupport.h"
#include "PanelDebug.h"
#include "PressGate.h"
#include "QSSComboBox.h"
#include "TextGraphLibrary.h"
#include "UserModel.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyleOptionComboBox>
#include <QStyleOptionGraphicsItem>

#include <climits>

namespace {

// The face colour of a disabled field. Its text uses darker(200), which halves the brightness:
// roughly 106, 104, 100.
const QColor kSymbolicDisabledFace(212, 208, 200);

// The pointers turn null when their widgets are deleted, which lets ensureSharedComboObjects tell
// a released widget from a live one.
struct SharedComboObjects
{
    QPointer<QSSComboBox> styleSource;
    QPointer<ComboBoxListView> list;
};

SharedComboObjects &sharedComboObjects()
{
    static SharedComboObjects objects;
    return objects;
}

// Runs from every field's constructor and creates just what is absent, so the first field after a
// release brings the widgets back.
void ensureSharedComboObjects()
{
    SharedComboObjects &shared = sharedComboObjects();
    if (!shared.styleSource) {
        shared.styleSource = new QSSComboBox;
        shared.styleSource->ensurePolished();
    }
    if (!shared.list) {
        shared.list = new ComboBoxListView;
        shared.list->ensurePolished();
    }
}

} // namespace

SymbolicIOField::SymbolicIOField(QGraphicsItem *parent)
    : AbstractIOField(parent)
{
    // All three colour groups get the same colours, so the look does not depend on which group is
    // current when the style draws.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        m_disabledPalette.setColor(group, QPalette::Text, kSymbolicDisabledFace.darker(200));
        m_disabledPalette.setColor(group, QPalette::ButtonText, kSymbolicDisabledFace.darker(200));
        m_disabledPalette.setColor(group, QPalette::Base, kSymbolicDisabledFace);
        m_disabledPalette.setColor(group, QPalette::Button, kSymbolicDisabledFace);
    }
    setAcceptHoverEvents(true);
    ensureSharedComboObjects();
}

// Null after releaseSharedObjects until another field is constructed.
ComboBoxListView *SymbolicIOField::sharedList()
{
    return sharedComboObjects().list.data();
}

void SymbolicIOField::releaseSharedObjects()
{
    // A direct delete is needed: the list swallows DeferredDelete events, so deleteLater would
    // leave it alive. Deleting a null pointer does nothing, so a repeated call is harmless.
    SharedComboObjects &shared = sharedComboObjects();
    delete shared.list.data();
    delete shared.styleSource.data();
}

// ---- properties -----------------------------------------------------------------------------

void SymbolicIOField::loadTexts()
{
    QStringList texts;
    for (const QString &entry : TextGraphLibrary::listOf(m_textListId, true)) {
        // translate hands back its source text when it finds no translation, so an unchanged
        // result counts as missing and becomes an empty string. The entry is still added, which
        // keeps every later entry at its list index.
        const QString translated = QCoreApplication::translate("ScreenScene", entry.toUtf8().constData());
        texts << (translated == entry ? QString() : translated);
    }
    setEntries(texts);
}

void SymbolicIOField::setTextListId(int id)
{
    // The id must be stored first, since loadTexts reads it. The index is reset at the end because
    // the old one pointed into the previous list.
    m_textListId = id;
    loadTexts();
    setListMode(TextGraphLibrary::valueOf(id, true));
    if (listMode() == BitGroup)
        setBitGroup(TextGraphLibrary::stateItem(id, true));
    setCurrentIndex(-1);
}

void SymbolicIOField::updateEntryTexts()
{
    // These texts came from a script; reloading would replace them with those of the project list.
    if (m_scripted && listMode() == ValueRange)
        return;
    loadTexts();
    updateIfVisible();
}

void SymbolicIOField::setInitialized(bool on)
{
    // The colours held at this moment become the ones applyLimitColour returns to after a limit
    // breach, so the field's colours must be set before this call.
    m_initialized = on;
    m_normalBackground = backgroundColor();
    m_normalTextColor = pen().color();
}

void SymbolicIOField::setStyleSheet(const QString &sheet)
{
    // Only stored here. The shared combo box takes it over when this field is painted, and the
    // shared list when it opens.
    m_styleSheet = sheet;
    updateIfVisible();
}

void SymbolicIOField::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    updateIfVisible();
}

void SymbolicIOField::setPen(const QPen &pen)
{
    AbstractIOField::setPen(pen);
    // The combo box is drawn from this palette, not from the item's pen and brush, so each setter
    // that touches a colour must copy it here as well.
    m_enabledPalette.setColor(QPalette::Text, pen.color());
    m_enabledPalette.setBrush(QPalette::Base, brush());
}

void SymbolicIOField::setBrush(const QBrush &brush)
{
    AbstractIOField::setBrush(brush);
    // The parameter hides the method of the same name, hence this->. The brush is read back after
    // the base class has taken the new one.
    m_enabledPalette.setBrush(QPalette::Base, this->brush());
}

void SymbolicIOField::setFillStyle(int style)
{
    AbstractIOField::setFillStyle(style);
    m_enabledPalette.setBrush(QPalette::Base, brush());
}

void SymbolicIOField::setBackgroundColor(const QColor &color)
{
    AbstractIOField::setBackgroundColor(color);
    m_enabledPalette.setBrush(QPalette::Base, brush());
}

// ---- entries --------------------------------------------------------------------------------

int SymbolicIOField::indexOfValue(qint64 value) const
{
    if (m_scripted && listMode() == ValueRange) {
        // Of duplicate values the first one wins. A script may supply more values than texts: with
        // values 10, 20, 30 and two texts, 30 is found at index 2 and answered with -1.
        const int at = value < INT_MIN || value > INT_MAX ? -1 : m_scriptValues.indexOf(int(value));
        return at < count() ? at : -1;
    }
    // The ranges hold 32-bit numbers: a wider value lies in none of them.
    if (value < INT_MIN || value > INT_MAX)
        return -1;
    return TextGraphLibrary::stateIndex(m_textListId, int(value), true);
}

qint64 SymbolicIOField::valueOfIndex(int index) const
{
    // The bound is that of the value list, which a script can fill to another length than the
    // texts.
    if (m_scripted && listMode() == ValueRange)
        return index >= 0 && index < m_scriptValues.size() ? m_scriptValues.at(index) : -1;
    return TextGraphLibrary::stateValue(m_textListId, index, true);
}

// ---- tag values -----------------------------------------------------------------------------

void SymbolicIOField::slot_tagIdChanged(const QVariant &value, int state, int)
{
    // A value that arrives while the scene is hidden is dropped before the disconnect, so an input
    // field still waits for its first visible one.
    if (ItemSupport::sceneIsHidden(this))
        return;
    // An input field takes its tag's first value only.
    if (editMode() == Input && sender())
        disconnect(sender(), nullptr, this, SLOT(slot_tagIdChanged(QVariant, int, int)));
    takeTagValue(value);
    applyLimitColour(state);
}

void SymbolicIOField::applyLimitColour(int state)
{
    // States 1 and 4 choose the upper colour, 2 and 5 the lower, and the rest the normal
    // background. An invalid colour leaves the current one in place.
    const bool upper = state == 1 || state == 4;
    const bool lower = state == 2 || state == 5;
    const QColor selected = upper ? m_upperLimitColor : lower ? m_lowerLimitColor : m_normalBackground;
    if (selected.isValid() && selected != m_appliedColor) {
        m_appliedColor = selected;
        // The brush goes first because setPen copies the current brush into the palette. The pen
        // is set back to the normal text colour with each change of background.
        setBrush(QBrush(selected));
        if (m_normalTextColor.isValid())
            setPen(QPen(m_normalTextColor));
    }
    // The signal follows the breach as a whole, not its side: going from state 1 to 2 changes the
    // colour but emits nothing, and going on to 0 emits false.
    const bool flag = upper || lower;
    if (flag != m_limitFlag) {
        m_limitFlag = flag;
        emit limitFlash(flag);
    }
}

void SymbolicIOField::slot_displayModeIdChanged(const QVariant &, int, int) {}

void SymbolicIOField::slot_symbolicTagIdChanged(const QVariant &value, int, int)
{
    // Display mode 0 turns off the choice of a list by tag.
    if (m_displayModeId == 0 || ItemSupport::sceneIsHidden(this))
        return;
    if (editMode() == Input && sender())
        disconnect(sender(), nullptr, this, SLOT(slot_symbolicTagIdChanged(QVariant, int, int)));
    // Choosing a list is no operator's write: the field's own tag is left as it is.
    setEntries(QStringList());
    bool ok = false;
    const int id = value.toInt(&ok);
    // The entries are already cleared, so a value that is no number leaves the field empty, and an
    // empty field opens no list.
    if (!ok)
        return;
    m_textListId = id;
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(QStringLiteral("select Id, Name from TextList"))) {
        PANEL_DEBUG << "\"" + query.lastError().text() + "\"";
        return;
    }
    const QString wanted = QString::number(id);
    bool listed = false;
    // Ids are compared as trimmed text. An id absent from the table, like a failed query, leaves
    // the field without entries although m_textListId already holds it.
    while (query.next())
        listed = listed || query.value(0).toString().trimmed() == wanted;
    if (listed)
        setTextListId(id);
    const QVariant stored = storedValue();
    setCurrentIndex(stored.isValid() ? stored.toInt() : -1);
}

// ---- script control -------------------------------------------------------------------------

void SymbolicIOField::setScriptedEnabled(bool on)
{
    // Scripted entries are looked up by value, so the mode is forced to ValueRange. Switching off
    // leaves the mode and the entries as they are until a text list is set.
    m_scripted = on;
    if (on)
        setListMode(ValueRange);
}

void SymbolicIOField::setEntryTexts(const QStringList &texts)
{
    if (!m_scripted)
        return;
    // Both the number of entries and the length of each text are capped, so a script cannot grow
    // the list without bound.
    QStringList kept = texts.mid(0, kMaxScriptedEntries);
    for (QString &text : kept)
        text.truncate(kMaxScriptedText);
    setEntries(kept);
    // Queued, so the update runs from the event loop: a script that sets texts and values one
    // after the other has both in place before the tag value is matched.
    QMetaObject::invokeMethod(this, "updateContentByTag", Qt::QueuedConnection);
}

void SymbolicIOField::setEntryValues(const QList<int> &values)
{
    if (!m_scripted)
        return;
    m_scriptValues = values.mid(0, kMaxScriptedEntries);
    QMetaObject::invokeMethod(this, "updateContentByTag", Qt::QueuedConnection);
}

void SymbolicIOField::updateContentByTag()
{
    if (!m_scripted)
        return;
    HMIService *tags = HMIService::getHMIService();
    // Without a service or a tag the value is an invalid QVariant, whose toInt fails, and the
    // field shows no entry.
    const QVariant value = tags && tagId() >= 0 ? tags->tagValue(tagId()) : QVariant();
    bool ok = false;
    const int number = value.toInt(&ok);
    const int at = ok ? m_scriptValues.indexOf(number) : -1;
    // With values 10 and 20 and two texts, a tag value of 20 gives index 1. When nothing matches,
    // only the shown index is cleared; the tag index and the stored value stay.
    if (at >= 0 && at < count()) {
        setTagIndex(at);
        setStoredValue(value);
        setCurrentIndex(at);
    } else {
        setCurrentIndex(-1);
    }
    updateIfVisible();
}

// ---- drawing --------------------------------------------------------------------------------

void SymbolicIOField::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // Save and restore keep the clip, pen, brush and font set below from reaching the next item
    // drawn with this painter.
    painter->save();
    painter->setClipRect(option->exposedRect);
    if (editMode() == Output)
        paintLabel(painter);
    else
        paintCombo(painter);
    painter->restore();
}

void SymbolicIOField::paintLabel(QPainter *painter)
{
    const QRectF area = geometry();
    if (fillStyle() != 0) {
        // No pen, so the background has no outline; the text pen is set afterwards.
        painter->setPen(Qt::NoPen);
        painter->setBrush(isEnabled() ? brush() : QBrush(kSymbolicDisabledFace));
        painter->drawRect(area);
    }
    painter->setPen(isEnabled() ? pen().color() : kSymbolicDisabledFace.darker(200));
    painter->setFont(font());
    // Three pixels are kept free on each side, so an area of 100 by 20 leaves 94 by 14 for the
    // text.
    painter->drawText(area.adjusted(3, 3, -3, -3), int(m_alignment), currentText());
}

void SymbolicIOField::paintCombo(QPainter *painter)
{
    QSSComboBox *source = sharedComboObjects().styleSource.data();
    // After releaseSharedObjects there is no style to borrow, and nothing is drawn.
    if (!source)
        return;
    // Setting a style sheet re-polishes the widget, so it is done only when the last field painted
    // used a different one.
    if (source->styleSheet() != m_styleSheet)
        source->setStyleSheet(m_styleSheet);
    QStyleOptionComboBox combo;
    combo.initFrom(source);
    // initFrom copied the state of the hidden source widget. The state, palette, rectangle and
    // font metrics are replaced below with those of this field.
    combo.state = QStyle::State_None;
    if (isEnabled())
        combo.state |= QStyle::State_Enabled;
    if (m_hover)
        combo.state |= QStyle::State_MouseOver;
    if (hasFocus())
        combo.state |= QStyle::State_HasFocus | QStyle::State_Selected;
    combo.subControls = QStyle::SC_All;
    combo.palette = isEnabled() ? m_enabledPalette : m_disabledPalette;
    combo.rect = geometry().toRect();
    combo.currentText = currentText();
    combo.iconSize = QSize(16, 16);
    combo.fontMetrics = QFontMetrics(font());
    painter->setFont(font());
    painter->setPen(combo.palette.color(QPalette::Text));
    // The frame and arrow come first; the label then draws the current text on top of them.
    source->style()->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, source);
    source->style()->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, source);
}

// ---- the list -------------------------------------------------------------------------------

void SymbolicIOField::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Ignoring the event lets an item underneath have the press, as for a field that only shows
    // its value.
    if (event->button() != Qt::LeftButton || editMode() == Output || !geometry().contains(event->pos())) {
        event->ignore();
        return;
    }
    // From here on the press belongs to this field, even when the checks below refuse it. An
    // authorization id of -1 asks for no permission.
    event->accept();
    if (PressGate::refusesOffline(this, tagId(), "SymbolicIOField"))
        return;
    if (authorizationId() != -1 && !userModel()->checkAuthority(authorizationId(), true))
        return;
    showPopup();
}

void SymbolicIOField::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    m_hover = true;
    updateIfVisible();
    AbstractIOField::hoverEnterEvent(event);
}

void SymbolicIOField::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    m_hover = false;
    updateIfVisible();
    AbstractIOField::hoverLeaveEvent(event);
}

void SymbolicIOField::focusInEvent(QFocusEvent *event)
{
    // After a successful write the list hands focus back to the field, which ends the open state
    // here.
    m_popupOpen = false;
    AbstractIOField::focusInEvent(event);
}

QRect SymbolicIOField::popupGeometry(ComboBoxListView *list) const
{
    // The caller must have made sure of a scene with at least one view and of a filled list. The
    // first view is the one used.
    const QGraphicsView *view = scene()->views().first();
    const int extent = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const bool scrolls = count() >= m_maxVisibleItems;
    const QFontMetrics metrics(font());
    int width = int(geometry().width());
    // Each text needs 8 pixels of margin plus the scroll bar when the list may scroll. A text of
    // 120 with a bar of 16 makes a field of 100 open a list of 144, capped at the scene's width.
    for (const QString &text : entries())
        width = std::max(width, metrics.horizontalAdvance(text) + 8 + (scrolls ? extent : 0));
    width = std::min(width, int(scene()->width()));
    // The hint is -1 for a list without rows; at least 1 is needed because wholeRows divides by
    // it.
    const int rowHeight = std::max(1, list->sizeHintForRow(0));
    const int rows = std::min(count(), m_maxVisibleItems);
    // The 2 is the one-pixel frame above and below: five rows of 20 give 102.
    int height = rows * rowHeight + 2;

    // The field in the view's coordinates: the view's own placement of the scene counts.
    const QRect field = view->mapFromScene(mapToScene(geometry())).boundingRect();
    const int viewWidth = view->viewport()->width();
    const int viewHeight = view->viewport()->height();
    const int vBar = view->verticalScrollBar()->isVisible() ? view->verticalScrollBar()->width() : 0;
    const int hBar = view->horizontalScrollBar()->isVisible() ? view->horizontalScrollBar()->height() : 0;
    // Cuts the height to full rows so that none is shown in part: room 75 with rows of 20 gives
    // three rows, 62.
    auto wholeRows = [rowHeight](int room) { return std::max(0, (room - 2) / rowHeight) * rowHeight + 2; };
    // Keeps the list inside the viewport. With a view 800 wide, a list of 200 starting at 700
    // moves to 600, less the vertical scroll bar.
    auto horizontal = [&](int left) {
        if (left < 0)
            return 0;
        if (left + width > viewWidth)
            return viewWidth - width - vBar;
        return left;
    };
    // The mapped corners are the polygon's points: its bounding rectangle ends on them.
    const int fieldBottom = field.bottom();
    const int fieldRight = field.right();
    QRect area;
    switch (m_popupDirection) {
    // Opens below when more than one row fits there. With a view 480 high, the field ending at 400
    // and rows of 20, a list of 102 is cut to 62. Otherwise it opens above, and if it is taller
    // than that space it fills it from the view's top edge.
    case 0: {
        const int below = viewHeight - fieldBottom;
        if (below > rowHeight + hBar) {
            if (height > below - hBar)
                height = wholeRows(below - hBar);
            area = QRect(horizontal(field.left()), fieldBottom, width, height);
        } else if (field.top() < height) {
            area = QRect(horizontal(field.left()), 0, width, field.top());
        } else {
            area = QRect(horizontal(field.left()), field.top() - height, width, height);
        }
        break;
    }
    // Opens to the right. If the width does not fit, the side with more room decides: with 150
    // right and 300 left a list of 200 goes left, but with only 100 left it stays right, narrowed
    // to 150.
    case 1: {
        const int right = viewWidth - fieldRight;
        if (right < width) {
            if (field.left() > right)
                area = QRect(field.left() - width, field.top(), width, height);
            else
                area = QRect(fieldRight, field.top(), right, height);
        } else {
            area = QRect(fieldRight, field.top(), width, height);
        }
        break;
    }
    // Opens above, cut to whole rows. With no more than one row of room there it opens below
    // instead, limited to the space down to the view's edge.
    case 2: {
        const int above = field.top();
        if (above <= rowHeight) {
            area = QRect(horizontal(field.left()), fieldBottom, width, std::min(height, viewHeight - fieldBottom));
        } else {
            if (height > above)
                height = wholeRows(above);
            area = QRect(horizontal(field.left()), field.top() - height, width, height);
        }
        break;
    }
    // The mirror of case 1: opens to the left, moves right when that side has more room, and is
    // otherwise narrowed to the space on the left.
    case 3: {
        const int left = field.left();
        if (left < width) {
            if (viewWidth - fieldRight > left)
                area = QRect(fieldRight, field.top(), width, height);
            else
                area = QRect(0, field.top(), left, height);
        } else {
            area = QRect(left - width, field.top(), width, height);
        }
        break;
    }
    // Any other direction opens straight below, without fitting the list to the view.
    default:
        area = QRect(field.left(), fieldBottom, width, height);
        break;
    }
    // The list is a pop-up window of its own, so it needs screen coordinates rather than those of
    // the viewport.
    return QRect(view->viewport()->mapToGlobal(area.topLeft()), area.size());
}

void SymbolicIOField::showPopup()
{
    ComboBoxListView *list = sharedComboObjects().list.data();
    // popupGeometry relies on these checks: it takes the scene's first view and the first row's
    // height without testing them.
    if (!list || count() == 0 || !scene() || scene()->views().isEmpty())
        return;
    // The owner decides which field a tapped row is written to, so it is replaced each time the
    // shared list opens.
    list->setOwner(this);
    list->setFont(font());
    // an unchanged style sheet set again re-polishes the list and all its rows
    if (list->styleSheet() != m_styleSheet)
        list->setStyleSheet(m_styleSheet);
    // Font, style sheet and entries have to be in place before popupGeometry, which measures a row
    // and the scroll bar of this list.
    list->setEntries(entries());
    m_popupOpen = true;
    list->setGeometry(popupGeometry(list));
    list->show();
    list->setFocus();
    // Comes after show because a list view scrolls to its current row only while visible; set
    // earlier, a selected entry far down could stay out of sight. An index of -1 leaves no row
    // current.
    list->setCurrentRow(currentIndex());
    updateIfVisible();
}
