/*
 * A line edit that tells in its tooltip what its tag accepts. Each edit and each mouse release
 * runs slot_textEdited, which asks the service for the tag's type and shows a text length, the
 * current date and time, or the limits. limitsText is static, so the range can also be had without
 * an editor.
 */
#include "EntryLineEdit.h"

#include "HMIService.h"
#include "TagNode.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QTime>

#include <cmath>

namespace {

// Drivers whose text tags keep two bytes of their own.
bool countedTextDriver(int driverType)
{
    return driverType >= 26 && driverType <= 28;
}

} // namespace

EntryLineEdit::EntryLineEdit(int tagId, QWidget *parent)
    : QLineEdit(parent)
    , m_tagId(tagId)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::textEdited, this, &EntryLineEdit::slot_textEdited);
}

int EntryLineEdit::maxTextLength(int tagType, int length, int driverType)
{
    if (tagType == 14) {
        // A length of 20 allows (20 - 4) / 2 = 8 characters with these drivers and 20 / 2 - 1 = 9
        // with others; a length below 4 allows none.
        if (countedTextDriver(driverType))
            return qMax(0, (length - 4) / 2);
        return length >= 4 ? length / 2 - 1 : 0;
    }
    // A length of 20 allows 19 characters, or 18 with the counted drivers; the result never goes
    // below 0.
    return qMax(0, length - 1 - (countedTextDriver(driverType) ? 1 : 0));
}

void EntryLineEdit::slot_textEdited(const QString &text)
{
    HMIService *s = HMIService::getHMIService();
    if (!s)
        return;
    const int type = s->tagDataType(m_tagId);
    if (type == 10 || type == 14) {
        UDRuntime::TagNode *node = s->tagNode(m_tagId);
        // Without a node the driver is -1, which counts as an ordinary driver.
        const int driver = node ? s->connectionDriverType(node->connectionId) : -1;
        const int max = maxTextLength(type, s->tagLength(m_tagId), driver);
        setToolTip(QStringLiteral("%1/%2").arg(text.size()).arg(max));
        // Besides stopping further typing, this cuts a text that is already longer.
        setMaxLength(max);
        return;
    }
    if (type == 11) {
        setToolTip(UtilsHelper::getCurrentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
                   + UtilsHelper::getCurrentTime().toString(QStringLiteral("hh:mm:ss")));
        return;
    }
    // The blank between the two limits becomes a line break, giving one limit per line.
    setToolTip(limitsText(m_tagId, m_decimals).replace(QLatin1Char(' '), QLatin1Char('\n')));
}

QString EntryLineEdit::limitsText(int tagId, int decimals)
{
    HMIService *s = HMIService::getHMIService();
    if (!s)
        return QString();
    double upper = 0;
    double lower = 0;
    s->tagLimit(tagId, &upper, &lower);
    // The element holds raw x 10^decimals of what is typed (floats excepted).
    const int type = s->tagDataType(tagId);
    if (decimals > 0 && type != 7 && type != 8) {
        // With 2 decimals, raw limits of 0 and 1000 are shown as 0 and 10.
        const double scale = std::pow(10.0, decimals);
        upper /= scale;
        lower /= scale;
    }
    return QCoreApplication::translate("QObject", "Min:%1 Max:%2")
        .arg(QString::number(lower, 'g', QLocale::FloatingPointShortest),
             QString::number(upper, 'g', QLocale::FloatingPointShortest));
}

void EntryLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // Runs slot_textEdited on a mere tap, so the tooltip is set before the first key; the text
    // itself does not change.
    emit textEdited(QString());
    QLineEdit::mouseReleaseEvent(event);
}
