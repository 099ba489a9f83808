/*
 * Checks the touch calibration text character by character, counting blank-separated tokens, and
 * applies the same check to the file on the board.
 */
#include "PointerCalibration.h"

#include "UtilsHelper.h"

#include <QtCore/QFile>

bool PointerCalibration::isValid(const QByteArray &content)
{
    // The added blank closes the last token, which is counted only when a blank follows it.
    const QByteArray text = content.left(kReadBytes) + ' ';
    int tokens = 0;
    int minus = 0;
    bool inToken = false;
    for (char c : text) {
        if (c == ' ') {
            if (inToken)
                ++tokens;
            inToken = false;
            minus = 0;
            continue;
        }
        if (c == '-') {
            // The count restarts at each blank: "-1 -2" passes, "--1" fails.
            if (++minus > 1)
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
        inToken = true;
    }
    return tokens == kTokens;
}

bool PointerCalibration::fileIsValid()
{
    QFile file(UtilsHelper::boardPath(QStringLiteral("/etc/pointercal")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return isValid(file.read(kReadBytes));
}
