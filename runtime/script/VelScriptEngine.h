#ifndef VELSCRIPTENGINE_H
#define VELSCRIPTENGINE_H

#include <QScriptEngine>
#include <QString>

// One of the main window's four script engines; it knows the main window as
// its global object "Panelruntime" and lives in its script thread. Script
// errors leave it as handleErrorMessage().
class VelScriptEngine : public QScriptEngine
{
    Q_OBJECT

public:
    explicit VelScriptEngine(QObject *parent = nullptr);

signals:
    void handleErrorMessage(const QString &message);
};

#endif
