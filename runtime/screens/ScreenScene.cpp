#include "ScreenScene.h"

ScreenScene::ScreenScene(int screenId, const QRectF &rect, QObject *parent)
    : QGraphicsScene(rect, parent)
    , m_screenId(screenId)
{
}
