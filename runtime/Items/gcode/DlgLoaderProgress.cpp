#include "DlgLoaderProgress.h"

#include "HMIMetaInfo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace gcode {

DlgLoaderProgress::DlgLoaderProgress(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("loaderProgress"));
    m_bar->setRange(0, 100);
    m_bar->setValue(40);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() / 2 : 400;
    resize(width, sizeHint().height());
    const QSize panel = HMIMetaInfo::screenSize();
    move((panel.width() - width) / 2, (panel.height() - height()) / 2);
}

int DlgLoaderProgress::progress() const
{
    return m_bar->value();
}

void DlgLoaderProgress::setProgress(int value)
{
    m_bar->setValue(value);
}

void DlgLoaderProgress::hideLater()
{
    QTimer::singleShot(1000, this, &QWidget::hide);
}

} // namespace gcode
