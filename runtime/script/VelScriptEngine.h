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
    ~VelScriptEngine() override;

    // The process-wide main engine (the main window's engine 0): canvas items
    // draw with it. Null before the main window made it and after it went.
    static VelScriptEngine *mainEngine();
    static void setMainEngine(VelScriptEngine *engine);

signals:
    void handleErrorMessage(const QString &message);
};

#endif
