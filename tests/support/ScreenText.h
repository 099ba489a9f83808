#ifndef SCREENTEXT_H
#define SCREENTEXT_H

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// The text an operator reads in `area` of a picture of the display, as
// tesseract (another program, knowing nothing of the panel) reads it: the
// area enlarged three times in grey, read as one block. Lines joined by
// single spaces, trimmed; empty when nothing was read. Without tesseract
// (scripts/deps.sh installs it) the answer is "<no tesseract>".
inline QString screenText(const QImage &image, const QRect &area)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
        return QStringLiteral("<no tesseract>");
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("area.png"));
    const QRect inside = area.intersected(image.rect());
    if (!folder.isValid() || inside.isEmpty()
        || !image.copy(inside).convertToFormat(QImage::Format_Grayscale8)
                .scaled(inside.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .save(file))
        return QStringLiteral("<not saved: %1>").arg(file);
    QProcess reader;
    // One thread: OpenMP's worker threads spin while they wait, and on a
    // loaded machine a read that takes a quarter second alone then takes a
    // minute (the 30 s limit below ran out, and the text read as empty).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral("tesseract"), { file, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("6") });
    if (!reader.waitForFinished(30000)) {
        reader.kill();
        reader.waitForFinished(1000);
        return QString();
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return QStringLiteral("<tesseract: %1>").arg(QString::fromUtf8(reader.readAllStandardError()).simplified());
    return QString::fromUtf8(reader.readAllStandardOutput()).simplified();
}

#endif
