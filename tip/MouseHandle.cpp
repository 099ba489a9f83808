/*
 * Watches the board's device folders and, on a change in the input folder, checks anew whether the
 * mouse device exists. The override cursor is touched when that answer differs from the last one,
 * going blank on a loss and being restored on a return.
 */
#include "MouseHandle.h"

#include "UtilsHelper.h"

#include <QFile>
#include <QCursor>
#include <QFileSystemWatcher>
#include <QGuiApplication>

MouseHandle::MouseHandle(QObject *parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_mousePresent(QFile::exists(mouseDevice()))
{
    m_watcher->addPath(UtilsHelper::boardPath(QStringLiteral("/dev")));
    m_watcher->addPath(UtilsHelper::boardPath(QStringLiteral("/dev/input")));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &MouseHandle::slot_fileChanged);
}

QString MouseHandle::mouseDevice()
{
    return UtilsHelper::boardPath(QStringLiteral("/dev/input/mouse1"));
}

void MouseHandle::slot_fileChanged(const QString &path)
{
    // Only the input folder tells of a mouse; other device changes are not ours.
    if (path != UtilsHelper::boardPath(QStringLiteral("/dev/input")))
        return;
    // The signal says only that the folder changed, not what changed, so the device is looked up
    // again.
    const bool present = QFile::exists(mouseDevice());
    if (present != m_mousePresent)
        setPointerHidden(!present);
    m_mousePresent = present;
}

void MouseHandle::setPointerHidden(bool hidden)
{
    // Override cursors stack in Qt: without this check a repeated hide would need as many
    // restores.
    if (hidden == m_pointerHidden)
        return;
    m_pointerHidden = hidden;
    if (hidden)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}
