#ifndef MOUSEHANDLE_H
#define MOUSEHANDLE_H

#include <QObject>

class QFileSystemWatcher;

// Follows a USB mouse (the board's "/dev/input/mouse1") being plugged in or
// pulled out while the tip shows: a mouse brings up the pointer, its loss
// hides it again (the panel is then worked by touch).
class MouseHandle : public QObject
{
    Q_OBJECT

public:
    explicit MouseHandle(QObject *parent = nullptr);

    bool mousePresent() const { return m_mousePresent; }
    bool pointerShown() const { return m_pointerHidden == false; }

public slots:
    void slot_fileChanged(const QString &path);

private:
    static QString mouseDevice();
    void setPointerHidden(bool hidden);

    QFileSystemWatcher *m_watcher = nullptr;
    bool m_mousePresent = false;
    bool m_pointerHidden = false;
};

#endif
