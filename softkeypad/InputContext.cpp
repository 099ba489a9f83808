#include "InputContext.h"

InputContext::InputContext(QWidget *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
}
