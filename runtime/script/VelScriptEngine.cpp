#include "VelScriptEngine.h"

VelScriptEngine::VelScriptEngine(QObject *parent)
    : QScriptEngine(parent)
{
}
