/*
 * Shows the monitored tag in a table by changing which pictures the model holds or selects. A bit
 * tag switches the model's status index for all rows at once, while a byte tag rewrites the first
 * status picture of up to eight rows. m_configured keeps the configured pictures, because the byte
 * path overwrites those in the model and needs the originals at the next value. Header texts and
 * fonts live in the model and are set again on language and font changes.
 */
#include "TagMonitorView.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "TagDataType.h"
#include "TagMonitorTableDataDelegate.h"
#include "TagMonitorTableModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>

namespace {

// The texts are only marked for translation here; retranslate() looks them up, so that a later
// language change can replace them.
const char *const kMonitorHeaders[3] = { QT_TRANSLATE_NOOP("TagMonitorView", "Describe"),
                                         QT_TRANSLATE_NOOP("TagMonitorView", "Address"),
                                         QT_TRANSLATE_NOOP("TagMonitorView", "Status") };

} // namespace

TagMonitorView::TagMonitorView(QWidget *parent)
    : QSSTableView(parent)
    , m_model(new TagMonitorTableModel(this, this))
    , m_delegate(new TagMonitorTableDataDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMinimumSize(305, 276);
    // For device types 5, 9 and 13 the size stays unlimited; for the others the screen size is the
    // limit, provided it is valid and not empty.
    const int type = HMIMetaInfo::deviceType();
    if (type != 5 && type != 9 && type != 13) {
        const QSize screen = HMIMetaInfo::screenSize(type);
        if (screen.isValid() && !screen.isEmpty())
            setMaximumSize(screen);
    }
    // Needs m_model, which the initializer list has already made.
    retranslate();
}

void TagMonitorView::retranslate()
{
    for (int i = 0; i < 3; ++i) {
        m_model->setHeaderData(i, Qt::Horizontal, QCoreApplication::translate("TagMonitorView", kMonitorHeaders[i]));
    }
}

QPalette TagMonitorView::tableHeaderPalette() const
{
    return horizontalHeader()->palette();
}

void TagMonitorView::setTableHeaderPalette(const QPalette &palette)
{
    horizontalHeader()->setPalette(palette);
    verticalHeader()->setPalette(palette);
    viewport()->update();
}

void TagMonitorView::setViewStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    setStyleSheet(sheet);
    viewport()->update();
}

QByteArray TagMonitorView::tagMonitorData() const
{
    return TagMonitorRow::write(m_model->rows());
}

void TagMonitorView::setTagMonitorData(const QByteArray &bytes)
{
    QList<TagMonitorRow> rows;
    TagMonitorRow::read(bytes, &rows);
    // Both copies start out equal; byte values then change the model's copy and leave this one as
    // the source of pictures.
    m_configured = rows;
    m_model->setRows(rows);
}

void TagMonitorView::setPictureName(const QString &name)
{
    m_pictureName = name;
    // With a negative status there is no picture slot to fill, so just the name is kept.
    if (m_tagMonitorStatus < 0)
        return;
    QList<TagMonitorRow> rows = m_model->rows();
    for (TagMonitorRow &row : rows) {
        // Rows without a description, and rows too short for the current status, keep their
        // pictures.
        if (row.description.isEmpty() || m_tagMonitorStatus >= row.statuses.size())
            continue;
        row.statuses[m_tagMonitorStatus].picture = name;
    }
    m_configured = rows;
    m_model->setRows(rows);
    viewport()->update();
}

void TagMonitorView::slot_tagMonitorIdChanged(const QVariant &value, int, int tagId)
{
    HMIService *tags = HMIService::getHMIService();
    if (tagId == -1 || !tags)
        return;
    const int type = int(tags->tagDataType(tagId));
    bool ok = false;
    if (type == TagType_Bit) {
        // The bit's value picks one of the two statuses every row has.
        const int status = value.toInt(&ok);
        // toInt() accepts any integer, so a value such as 2 is ignored here and the last picture
        // stays.
        if (!ok || status < 0 || status > 1)
            return;
        m_model->setCurrentStatus(status);
        m_model->refresh();
    } else if (type == TagType_UInt8) {
        // Keeps the low eight bits: 257 counts as 1.
        const uint byte = value.toUInt(&ok) & 0xFFu;
        if (!ok)
            return;
        QList<TagMonitorRow> shown = m_model->rows();
        // The loop ends at the shorter list, so a table with fewer than eight rows shows just the
        // high bits.
        for (int i = 0; i < 8 && i < shown.size() && i < m_configured.size(); ++i) {
            const QList<TagMonitorStatus> &configured = m_configured.at(i).statuses;
            // Both an off and an on picture are needed, as well as a slot in the shown row to put
            // one in.
            if (configured.size() < 2 || shown[i].statuses.isEmpty())
                continue;
            // Row 0 shows the highest bit: for 0x81 rows 0 and 7 are on and rows 1 to 6 are off.
            const bool on = (byte >> (7 - i)) & 1u;
            shown[i].statuses[0].picture = configured.at(on ? 1 : 0).picture;
        }
        m_model->setRows(shown);
    }
}

void TagMonitorView::applyHeaderFont()
{
    const QFont widgetFont = font();
    // setHeaderData() signals a change that repaints the header; without this comparison each
    // paint would set the fonts again. One column stands for all three, as they are set together.
    if (m_model->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>() == widgetFont)
        return;
    for (int i = 0; i < 3; ++i)
        m_model->setHeaderData(i, Qt::Horizontal, widgetFont, Qt::FontRole);
}

void TagMonitorView::paintEvent(QPaintEvent *event)
{
    QSSTableView::paintEvent(event);
    applyHeaderFont();
}

void TagMonitorView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::FontChange) {
        // The header follows the font with 10 pixels to spare: a font height of 20 gives a header
        // of 30.
        horizontalHeader()->setFixedHeight(QFontMetrics(font()).height() + 10);
        for (int i = 0; i < 3; ++i)
            m_model->setHeaderData(i, Qt::Horizontal, font(), Qt::FontRole);
    }
    QSSTableView::changeEvent(event);
}
