/*
 * Decides whether a rendered picture matches a reference file while tolerating small differences
 * along edges. Each pixel is looked up in the other picture's 3 by 3 neighbourhood in both
 * directions, and the pixels without a partner are counted against a share of the figure's size.
 * Pictures are written to the failure folder only when the comparison fails.
 */
#include "ImageCompare.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace {

// The largest difference of the four channels, not their sum: (10, 20, 30) against (12, 15, 30)
// with equal alpha gives 5.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                      std::abs(qAlpha(a) - qAlpha(b)) });
}

// Whether `pixel` is within the tolerance of some pixel of `other` at most
// one pixel away from (x, y): edges rasterised half a pixel apart match.
bool nearMatch(QRgb pixel, const QImage &other, int x, int y, int tolerance)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // valid() has to come first, because neighbours of a border pixel can lie outside the
            // picture; a corner has only four inside.
            if (other.valid(x + dx, y + dy) && channelDistance(pixel, other.pixel(x + dx, y + dy)) <= tolerance)
                return true;
        }
    }
    return false;
}

// Uses a folder beside the test programs' folder, or one in the system's temporary folder when
// PANEL_TEST_BIN is unset or empty. It is created on each call, so also for comparisons that pass.
QString failureFolder()
{
    const QString bin = qEnvironmentVariable("PANEL_TEST_BIN");
    const QString folder = bin.isEmpty() ? QDir::temp().filePath(QStringLiteral("render-failures"))
                                         : QDir(bin).absoluteFilePath(QStringLiteral("../render-failures"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace

namespace ImageCompare {

bool matches(const QImage &actualImage, const QString &referencePath, int channelTolerance, double edgeShare,
             QString *message)
{
    // Both pictures get the same format so that their channels compare directly. A file that
    // cannot be loaded stays a null image and is caught by the size check below.
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_ARGB32);
    const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
    const QString name = QFileInfo(referencePath).completeBaseName();
    const QString folder = failureFolder();
    if (reference.isNull() || reference.size() != actual.size()) {
        actual.save(QDir(folder).filePath(name + QStringLiteral("-actual.png")));
        *message = QStringLiteral("%1: reference %2x%3, actual %4x%5")
                       .arg(referencePath)
                       .arg(reference.width())
                       .arg(reference.height())
                       .arg(actual.width())
                       .arg(actual.height());
        return false;
    }
    QImage difference(actual.size(), QImage::Format_ARGB32);
    difference.fill(Qt::white);
    int figure = 0;
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb r = reference.pixel(x, y);
            // A pixel transparent in both pictures is not part of the figure, so a large empty
            // background does not raise the number of differences allowed.
            figure += qAlpha(a) > 0 || qAlpha(r) > 0 ? 1 : 0;
            // Both ways, so that a stroke missing on either side counts.
            if (!nearMatch(a, reference, x, y, channelTolerance) || !nearMatch(r, actual, x, y, channelTolerance)) {
                ++differing;
                difference.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    // The fraction is cut off: 250 figure pixels with a share of 0.01 allow 2 differences.
    const int allowed = int(edgeShare * std::max(figure, 1));
    if (differing <= allowed)
        return true;
    const QString actualPath = QDir(folder).filePath(name + QStringLiteral("-actual.png"));
    const QString differencePath = QDir(folder).filePath(name + QStringLiteral("-difference.png"));
    actual.save(actualPath);
    difference.save(differencePath);
    *message = QStringLiteral("%1: %2 of %3 figure pixels differ (at most %4); see %5 and %6")
                   .arg(name)
                   .arg(differing)
                   .arg(figure)
                   .arg(allowed)
                   .arg(actualPath, differencePath);
    return false;
}

} // namespace ImageCompare
