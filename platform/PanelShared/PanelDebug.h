#ifndef PANELDEBUG_H
#define PANELDEBUG_H

#include <QtCore/QDebug>

// Debug lines of the panel begin with the source file name, the function name
// and the line number, then the message:  PANEL_DEBUG << "text" << value;
constexpr const char *panelSourceFileName(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/')
            name = p + 1;
    }
    return name;
}

#define PANEL_DEBUG qDebug().noquote() << panelSourceFileName(__FILE__) << __FUNCTION__ << __LINE__
#define PANEL_WARNING qWarning().noquote() << panelSourceFileName(__FILE__) << __FUNCTION__ << __LINE__
#define PANEL_CRITICAL qCritical().noquote() << panelSourceFileName(__FILE__) << __FUNCTION__ << __LINE__

#endif
