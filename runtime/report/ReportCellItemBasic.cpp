/*
 * Holds what one report cell shows and paints it. New values enter through setCellText or
 * setCellNumber, which drop repeats, format the value by the definition and the tag's type, store
 * the result under the manager's text lock, and then tell the manager if other cells depend on
 * this one. Painting takes a copy of the text under the same lock, so the update thread can change
 * a cell while the GUI thread draws. Initialisation and language changes take the text from the
 * translations and choose the style.
 */
#include "ReportCellItemBasic.h"

#include "ReportManage.h"
#include "ReportTagAccess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QReadLocker>
#include <QRegularExpression>
#include <QWriteLocker>

#include <cmath>

namespace {

// The definition refers to these formats by position, so reordering or inserting entries would
// change what existing reports show.
const char *const kDateTimeFormats[] = {
    "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd hh:mm ap", "yyyy-MM-dd", "yy-MM-dd", "MM-dd-yy",
    "MM-dd", "dd-MM", "yyyy/MM/dd hh:mm:ss", "yyyy/MM/dd hh:mm", "yyyy/MM/dd hh:mm ap", "yyyy/MM/dd",
    "yy/MM/dd", "MM/dd/yy", "MM/dd", "dd/MM", "hh:mm:ss", "hh:mm:ss.zzz", "hh:mm", "mm:ss", "mm:ss.zzz",
    "ss.zzz",
};

// Values of these types are divided by a power of ten when decimals are enabled; for the other
// types, decimals only set the number of digits.
bool scaledByDecimals(int type) { return (type >= 1 && type <= 6) || type == 15 || type == 16; }
bool numericType(int type) { return (type >= 1 && type <= 9) || type == 15 || type == 16; }

} // namespace

ReportCellItemBasic::ReportCellItemBasic(ReportManage *manager)
    : m_manager(manager)
{
}

ReportCellItemBasic::~ReportCellItemBasic() = default;

void ReportCellItemBasic::init(const ReportCellDefinition &definition, const QString &language, int reportId,
                               bool stylesPerLanguage)
{
    m_definition = definition;
    m_definition.displayText.clear();
    changeLanguage(language, reportId, stylesPerLanguage);
}

// A plain cell has nothing to calculate; its text arrives through setCellText or setCellNumber.
bool ReportCellItemBasic::compute(QScriptEngine &)
{
    return false;
}

void ReportCellItemBasic::setNodes(const QList<ReportNode> &)
{
}

void ReportCellItemBasic::registerDependencies(ReportTagDependents &, ReportCellDependents &)
{
}

void ReportCellItemBasic::changeLanguage(const QString &language, int reportId, bool stylesPerLanguage)
{
    // Row and column count from 1 in the key, so row 0, column 1 of report 3 is "3_1 x 2".
    // translate returns the key itself when there is no translation, and the cell is then left
    // empty.
    const QString key = QStringLiteral("%1_%2 x %3").arg(reportId).arg(row() + 1).arg(column() + 1);
    const QByteArray source = key.toUtf8();
    QString text = QCoreApplication::translate("ReportManage", source.constData());
    if (text == key)
        text.clear();
    setCellText(text, -1, false);
    selectStyle(language, stylesPerLanguage);
}

// Falls back from the language's style to "default"; if neither exists, the current style stays.
void ReportCellItemBasic::selectStyle(const QString &language, bool stylesPerLanguage)
{
    if (stylesPerLanguage && m_definition.styles.contains(language))
        m_definition.style = m_definition.styles.value(language);
    else if (m_definition.styles.contains(QStringLiteral("default")))
        m_definition.style = m_definition.styles.value(QStringLiteral("default"));
}

bool ReportCellItemBasic::setCellText(const QString &text, int tagId, bool fromEditor)
{
    // An edit goes to the tag only, and only if the definition allows writing; the cell's own text
    // is not touched here.
    if (fromEditor) {
        if (m_definition.writeEnabled && m_definition.tagId >= 1 && m_manager)
            m_manager->tagAccess()->write(m_definition.tagId, QVariant(text));
        return m_manager && m_manager->isDisplayed();
    }
    const QString shown = text.isEmpty() ? QString() : formatted(text, tagId);
    {
        // A language change (GUI thread) and a computation (update thread)
        // may set the same cell: the last value and the text change together.
        QWriteLocker lock(m_manager ? &m_manager->textLock() : nullptr);
        // The flag has to be tested too: setCellNumber clears m_lastValue, so an empty text
        // following a number would otherwise look unchanged and the number would stay on screen.
        if (!m_lastIsNumber && text == m_lastValue)
            return false;
        m_lastValue = text;
        m_lastIsNumber = false;
        if (!store(shown))
            return false;
    }
    // The write lock has been released by now, so the manager is not called while this cell holds
    // it.
    return announce();
}

bool ReportCellItemBasic::setCellNumber(double value, int tagId)
{
    const int type = m_manager && tagId != -1 ? m_manager->tagAccess()->dataType(tagId) : 0;
    // Where the value's text itself may be shown, the text decides.
    if (tagId == -1 || type == 10 || type == 11 || !std::isfinite(value))
        return setCellText(QString::number(value, 'g', QLocale::FloatingPointShortest), tagId, false);
    {
        // A repeated number leaves here under the read lock, without being formatted and without
        // blocking other readers.
        QReadLocker lock(m_manager ? &m_manager->textLock() : nullptr);
        if (m_lastIsNumber && m_lastNumber == value)
            return false;
    }
    const QString shown = formattedNumber(value, type);
    {
        QWriteLocker lock(m_manager ? &m_manager->textLock() : nullptr);
        // Only one of m_lastValue and m_lastNumber is current, and m_lastIsNumber says which, so
        // all three change under one lock.
        m_lastValue.clear();
        m_lastNumber = value;
        m_lastIsNumber = true;
        if (!store(shown))
            return false;
    }
    return announce();
}

// Under the write lock: the shown text and its number; false without a
// manager (nothing to tell).
bool ReportCellItemBasic::store(const QString &shown)
{
    m_displayText = shown;
    // A text that is no number, such as an on/off text, leaves the number at 0 and the flag false.
    m_displayNumber = shown.toDouble(&m_displayIsNumber);
    return m_manager != nullptr;
}

// Needs a manager; callers get here only after store has returned true. The result says whether
// the report is on display.
bool ReportCellItemBasic::announce()
{
    // Only a cell that others read tells of its change.
    if (m_manager->hasCellDependents(key()))
        m_manager->noteCellChanged(this);
    return m_manager->isDisplayed();
}

QString ReportCellItemBasic::formatted(const QString &text, int tagId) const
{
    // Without a tag there is no type to go by, so only a text with a colon is tried as a date and
    // time.
    if (tagId == -1)
        return text.contains(QLatin1Char(':')) ? formattedDateTime(text) : text;
    const int type = m_manager ? m_manager->tagAccess()->dataType(tagId) : 0;
    bool isNumber = false;
    double value = 0.0;
    if (type != 10)
        value = text.toDouble(&isNumber);
    // Type 11 holds times, so a numeric text of that type is formatted as a number only if on/off
    // or decimals are enabled. Type 10 was never parsed and stays text unless it looks like a date
    // and time.
    if (isNumber && (m_definition.onOffEnabled || m_definition.decimalsEnabled || type != 11))
        return formattedNumber(value, type);
    if (type == 11 || (!isNumber && isDateTimeText(text)))
        return formattedDateTime(text);
    return text;
}

QString ReportCellItemBasic::formattedNumber(double value, int type) const
{
    // On/off takes precedence over decimals, and a value closer to zero than 0.000001 counts as
    // off.
    if (m_definition.onOffEnabled)
        return (value <= -0.000001 || value >= 0.000001) ? m_definition.onText : m_definition.offText;
    if (m_definition.decimalsEnabled) {
        // With two decimals, 1234 of a scaled type shows as "12.34", while 3.14159 of another type
        // shows as "3.14".
        if (scaledByDecimals(type))
            value /= double(std::pow(10.0f, float(m_definition.decimals)));
        return QString::number(value, 'f', m_definition.decimals);
    }
    return QString::number(value, 'g', 16);
}

QString ReportCellItemBasic::formattedDateTime(const QString &text) const
{
    const QString format = dateTimeFormat(m_definition.dateTimeFormat);
    // A text that does not parse gives an empty result, so the format without milliseconds is
    // tried next and the original text is the last resort.
    QString shown = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toString(format);
    if (shown.isEmpty())
        shown = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss")).toString(format);
    return shown.isEmpty() ? text : shown;
}

QString ReportCellItemBasic::text() const
{
    QReadLocker lock(m_manager ? &m_manager->textLock() : nullptr);
    return m_displayText;
}

QString ReportCellItemBasic::paintedText(const QString &shown) const
{
    // Texts set without a tag are stored unrounded, so the decimals are applied again when
    // painting.
    if (!m_definition.decimalsEnabled)
        return shown;
    bool isNumber = false;
    const double value = shown.toDouble(&isNumber);
    if (!isNumber)
        return shown;
    // The loop stops at 18 because 10 to the 19th no longer fits in a qint64.
    qint64 power = 1;
    for (int i = 0; i < m_definition.decimals && i < 18; ++i)
        power *= 10;
    // Halves round upwards: with one decimal, 1.25 becomes 1.3 and -1.25 becomes -1.2.
    const double rounded = std::floor(value * double(power) + 0.5) / double(power);
    return QString::number(rounded, 'f', m_definition.decimals);
}

void ReportCellItemBasic::paint(QPainter *painter)
{
    if (!painter)
        return;
    const QRect r = m_rect.toRect();
    // This is a reference, so a font family set further down stays in the cell's style until
    // selectStyle replaces it.
    CellStyle &style = m_definition.style;
    painter->save();
    painter->fillRect(r, QColor::fromRgba(style.backColour));
    painter->drawRect(r);
    painter->restore();
    // One copy serves both the empty check and the drawing, so a change from the update thread
    // cannot fall between them.
    const QString shown = text();
    if (shown.isEmpty())
        return;
    if (m_definition.cellType == 2 || (m_definition.calculationKind == 1 && !m_definition.expression.isEmpty()))
        style.family = QStringLiteral("Droid Sans Fallback");
    QFont font(style.family);
    if (style.pixelSize > 0)
        font.setPixelSize(style.pixelSize);
    font.setWeight(style.bold ? 75 : 50);
    font.setItalic(style.italic != 0);
    font.setUnderline(style.underline != 0);
    painter->save();
    painter->setFont(font);
    // This QColor constructor ignores the alpha part, so text is drawn opaque, whereas fromRgba
    // above keeps the alpha of the background.
    painter->setPen(QColor(QRgb(style.textColour)));
    painter->drawText(r.adjusted(2, 2, -4, -4), style.alignment | Qt::TextWrapAnywhere, paintedText(shown));
    painter->restore();
}

void ReportCellItemBasic::paintSelection(QPainter *painter) const
{
    // The fill is translucent, so a cell painted before it stays readable.
    if (painter)
        painter->fillRect(m_rect.toRect(), QColor(116, 120, 245, 100));
}

int ReportCellItemBasic::tagDataType() const
{
    return m_manager ? m_manager->tagAccess()->dataType(m_definition.tagId) : 0;
}

bool ReportCellItemBasic::isNumericTag(int *tagId) const
{
    // The tag id is handed out even when the tag turns out not to be numeric.
    if (tagId)
        *tagId = m_definition.tagId;
    return numericType(tagDataType());
}

bool ReportCellItemBasic::isDateTimeText(const QString &text)
{
    // The day is checked against its month and leap years: "2024-02-29 10:00:00" matches and
    // "2023-02-29 10:00:00" does not. A date without a time does not match either.
    static const QRegularExpression expression(QStringLiteral(
        "^((([0-9]{3}[1-9]|[0-9]{2}[1-9][0-9]{1}|[0-9]{1}[1-9][0-9]{2}|[1-9][0-9]{3})-(((0[13578]|1[02])-(0[1-9]|[12]"
        "[0-9]|3[01]))|((0[469]|11)-(0[1-9]|[12][0-9]|30))|(02-(0[1-9]|[1][0-9]|2[0-8]))))|((([0-9]{2})(0[48]|[2468]"
        "[048]|[13579][26])|((0[48]|[2468][048]|[3579][26])00))-02-29)) ([0-1]?[0-9]|2[0-3]):([0-5][0-9]):([0-5]"
        "[0-9])(|.[0-9]{3})$"));
    return expression.match(text).hasMatch();
}

QString ReportCellItemBasic::dateTimeFormat(int index)
{
    constexpr int count = int(sizeof kDateTimeFormats / sizeof kDateTimeFormats[0]);
    // An index outside the table gives an empty format, and formattedDateTime then shows the text
    // as it came.
    return index >= 0 && index < count ? QString::fromLatin1(kDateTimeFormats[index]) : QString();
}
