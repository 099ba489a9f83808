/*
 * Declares the numeric field and the state that its display side and its entry side share.
 * Incoming values leave their unscaled number in m_raw, the scaled one in m_value and the text in
 * m_shownText, from which the field is restored when an entry is dropped. At the start of an entry
 * slot_textEdited refreshes the limits and the data type; commitText then works with them. Limit
 * colours and flashing are remembered too, so that the brush and the signal follow changes alone.
 */
#ifndef NUMBERIOFIELD_H
#define NUMBERIOFIELD_H

#include "LineEditItem.h"
#include "SevenSegmentGlyphs.h"

#include <QColor>

// The numeric input and output field: shows a numeric tag as hexadecimal,
// decimal, binary or BCD text (decimals, leading zeros, the display scaling
// shown = minValue + maxValue x raw, a unit, or seven-segment digits),
// colours itself and signals limitFlash while the value is beyond its
// limits, builds the entry hint from the tag's and its own limits, and
// checks, converts and writes what the operator enters.
class NumberIOField : public LineEditItem
{
    Q_OBJECT
    Q_PROPERTY(EditMode editMode READ editMode WRITE setEditMode)
    Q_PROPERTY(ShowMode showMode READ showMode WRITE setShowMode)
    Q_PROPERTY(double value READ value WRITE display)
    Q_PROPERTY(int intValue READ intValue WRITE display)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(QString upperLimit READ upperLimit WRITE setUpperLimit)
    Q_PROPERTY(QString lowerLimit READ lowerLimit WRITE setLowerLimit)
    Q_PROPERTY(QColor upperLimitColor READ upperLimitColor WRITE setUpperLimitColor)
    Q_PROPERTY(QColor lowerLimitColor READ lowerLimitColor WRITE setLowerLimitColor)
    Q_PROPERTY(bool lcdDisplay READ lcdDisplay WRITE setLcdDisplay)
    Q_PROPERTY(bool initialized READ initialized WRITE setInitialized)
    Q_PROPERTY(bool leadingZero READ leadingZero WRITE setLeadingZero)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int minValueTagId READ minValueTagId WRITE setMinValueTagId)
    Q_PROPERTY(int maxValueTagId READ maxValueTagId WRITE setMaxValueTagId)
    Q_PROPERTY(int readWriteSame READ readWriteSame WRITE setReadWriteSame)
    Q_PROPERTY(int numUnitType READ numUnitType WRITE setNumUnitType)
    Q_PROPERTY(QString numUnit READ numUnit WRITE setNumUnit)

public:
    // Input fields ignore incoming values and show what was entered, InOutput fields show the tag
    // and take entries, and Output fields accept no focus or mouse.
    enum EditMode { Input = 0, InOutput = 1, Output = 2 };
    Q_ENUM(EditMode)
    enum ShowMode { Hex = 0, Dec = 1, Bin = 2, BCD = 3 };
    // The numbers have to match NumberFormat::Mode, because m_showMode is handed to its functions
    // without conversion.
    Q_ENUM(ShowMode)

    explicit NumberIOField(QGraphicsItem *parent = nullptr);

    EditMode editMode() const { return m_editMode; }
    void setEditMode(EditMode mode);
    ShowMode showMode() const { return m_showMode; }
    void setShowMode(ShowMode mode);
    double value() const { return m_value; }
    // Passes through single precision before rounding, so large numbers can lose their last
    // digits.
    int intValue() const { return qRound(float(m_value)); }
    int decimals() const { return m_decimals; }
    void setDecimals(int decimals) { m_decimals = decimals; }
    QString upperLimit() const { return m_upperLimit; }
    void setUpperLimit(const QString &limit) { m_upperLimit = limit; }
    QString lowerLimit() const { return m_lowerLimit; }
    void setLowerLimit(const QString &limit) { m_lowerLimit = limit; }
    QColor upperLimitColor() const { return m_upperLimitColor; }
    void setUpperLimitColor(const QColor &color) { m_upperLimitColor = color; }
    QColor lowerLimitColor() const { return m_lowerLimitColor; }
    void setLowerLimitColor(const QColor &color) { m_lowerLimitColor = color; }
    bool lcdDisplay() const { return m_lcdDisplay; }
    void setLcdDisplay(bool on) { m_lcdDisplay = on; }
    bool initialized() const { return m_initialized; }
    // Saves the normal colours and may widen maxLength, so colours, modes and maxLength have to be
    // set before it.
    void setInitialized(bool on);
    bool leadingZero() const { return m_leadingZero; }
    void setLeadingZero(bool on) { m_leadingZero = on; }
    double maxValue() const { return m_maxValue; }
    // Also the divisor when an entry is converted back; a value of practically zero switches that
    // conversion off.
    void setMaxValue(double factor) { m_maxValue = factor; }
    double minValue() const { return m_minValue; }
    void setMinValue(double offset) { m_minValue = offset; }
    int minValueTagId() const { return m_minValueTagId; }
    void setMinValueTagId(int id) { m_minValueTagId = id; }
    int maxValueTagId() const { return m_maxValueTagId; }
    void setMaxValueTagId(int id) { m_maxValueTagId = id; }
    int readWriteSame() const { return m_readWriteSame; }
    // Any value other than 0 means that an InOutput field writes to the tag it shows.
    void setReadWriteSame(int same) { m_readWriteSame = same; }
    int numUnitType() const override { return m_numUnitType; }
    void setNumUnitType(int type) { m_numUnitType = type; }
    QString numUnit() const override { return m_numUnit; }
    void setNumUnit(const QString &unit) { m_numUnit = unit; }

    QString shownText() const { return m_shownText; }
    bool isFlashing() const { return m_flashing; }
    QColor appliedColor() const { return m_appliedColor; }
    // Limits in force since the last tag value or edit start.
    double upperBound() const { return m_upper; }
    // The unit depends on the last update: raw tag units after a tag value, but divided by the
    // decimal scale after an edit start on an integer tag with decimals.
    double lowerBound() const { return m_lower; }
    // Seven-segment metrics of the last update: segment length and pitch.
    int segmentLength() const { return m_segmentLength; }
    int segmentPitch() const { return m_pitch; }

    int effectiveMaxLength(const QString &typed) const override;
    void commitText(const QString &text) override;
    // Gives the last formatted value, which during an entry differs from the text being typed.
    QString displayText() const override { return m_shownText; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Segment length and pitch from the item's size and maxLength; the glyph
    // caches follow a new segment length.
    void updateLcdMetrics();

signals:
    // Emitted when flashing starts or stops, not with each value.
    void limitFlash(bool on);

public slots:
    // Formats with m_dataType, while the double overload asks the service for the tag's type.
    void display(int value);
    void display(double value);
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_maxValueTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_minValueTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_textEdited();
    void slot_tagEdited();
    bool slot_minus();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    int entryTag() const override;
    // A decimal field whose limits hold no value below zero takes no sign.
    bool takesCharacter(QChar key) const override;

private:
    // hintKind adds two of these numbers, so they must not be renumbered.
    enum LimitKind { NoLimit = 0, UpperOnly = 1, LowerOnly = 2, BothLimits = 3 };
    // Written is the one result that leads to a write. Refused restores the text silently,
    // Exceeded may add a warning, Failed means the service did not accept the write, and Unchanged
    // ends the commit at once.
    enum class Outcome { Written, Refused, Exceeded, Failed, Unchanged };

    void setShownText(const QString &text);
    void showScaledValue();
    // A limit text: "<No limit>", "<value>#<kind>" (kind 2: a tag id).
    bool limitOf(const QString &text, double *limit) const;
    void mergeFieldLimits(double *upper, double *lower);
    int hintKind(int tagLimitKind, double upper) const;
    QString buildHint(int hint, int unavailable) const;
    void chooseValidator();
    void applyLimitLook(const QVariant &value, int state);
    // The dataType-range checked number of a Hex or Bin entry.
    Outcome convertRadixEntry(const QString &entry, QVariant *written);
    Outcome convertBcdEntry(const QString &entry, QVariant *written);
    // written receives the raw value for the tag, printedNumber the rounded entry in shown units;
    // the latter is filled for float tags only.
    Outcome convertDecimalEntry(const QString &entry, QVariant *written, bool *integerWrite, double *printedNumber);
    void restoreShownText();
    void paintSegments(QPainter *painter, const QStyleOptionGraphicsItem *option);

    EditMode m_editMode = InOutput;
    ShowMode m_showMode = Dec;
    double m_value = 0;
    int m_decimals = 0;
    QString m_upperLimit = QStringLiteral("<No limit>");
    QString m_lowerLimit = QStringLiteral("<No limit>");
    QColor m_upperLimitColor = Qt::red;
    QColor m_lowerLimitColor = Qt::yellow;
    bool m_lcdDisplay = false;
    bool m_initialized = false;
    bool m_leadingZero = false;
    double m_maxValue = 1.0;
    double m_minValue = 0.0;
    int m_minValueTagId = -1;
    int m_maxValueTagId = -1;
    int m_readWriteSame = 1;
    int m_numUnitType = 0;
    QString m_numUnit;

    // Kept up to date even while the operator types, so a cancelled entry returns to the newest
    // value.
    QString m_shownText;
    // Stays -1 until slot_textEdited finds the type of the write target.
    int m_dataType = -1;
    double m_fieldUpper = 0;
    double m_fieldLower = 0;
    // One half of the sum in hintKind; the other half comes from the tag.
    int m_fieldLimitKind = NoLimit;
    // Invalid until setInitialized or the first limit check fills it.
    QColor m_normalBackground;
    QColor m_normalTextColor;
    QColor m_appliedColor;
    bool m_validatorChosen = false;
    // The tag value after its implied decimals but before offset and factor, so that a change of
    // either can be shown without a new tag value.
    double m_raw = 0;
    double m_upper = 0;
    double m_lower = 0;
    bool m_flashing = false;
    bool m_floatTag = false;
    bool m_separateWriteTag = false;

    int m_segmentLength = 0;
    // Starts at a length that cannot occur, so the first paint builds the glyphs.
    int m_cachedSegmentLength = -1;
    QPoint m_glyphOrigin;
    QColor m_glyphColor;
    int m_pitch = 0;
    SevenSegmentGlyphs m_glyphs;
};

#endif
