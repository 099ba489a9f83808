#ifndef XDODISPLAY_H
#define XDODISPLAY_H

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QString>
#include <QStringList>

// What the supervisor tests under Xvfb share: the display grabbed, a grab
// kept under <build>/screenshots/, taps and keys as real input events
// through xdotool, a text file read whole (empty when it is not there).

inline QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline QImage grabDisplay()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

inline void saveGrab(const QImage &image, const QString &name)
{
    const QString folder = QDir(qEnvironmentVariable("PANEL_TEST_BIN")).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name));
}

inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

inline bool clickAt(const QPoint &at)
{
    return xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1") });
}

#endif
