#ifndef POINTERCALIBRATION_H
#define POINTERCALIBRATION_H

#include <QtCore/QByteArray>

// The touch calibration file "/etc/pointercal": valid when its first 254
// bytes, with one blank appended and split at blanks (a run of blanks counts
// as one), are exactly nine tokens of digits with at most one minus sign each
// (anywhere in the token). Any other character, a line end included, makes it
// invalid, and so does a missing file.
class PointerCalibration
{
public:
    PointerCalibration() = delete;

    static constexpr int kReadBytes = 254;
    static constexpr int kTokens = 9;

    static bool isValid(const QByteArray &content);
    static bool fileIsValid();
};

#endif
