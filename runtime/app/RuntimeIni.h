#ifndef RUNTIMEINI_H
#define RUNTIMEINI_H

#include <QSettings>
#include <QString>

#include <memory>

// The project's settings file "runtime.ini" (INI, UTF-8).
class RuntimeIni
{
public:
    RuntimeIni() = delete;

    static QString path(const QString &projectFolder);
    static std::unique_ptr<QSettings> open(const QString &projectFolder);
};

#endif
