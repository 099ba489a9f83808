#include "RemoteDBPacer.h"

#include "RemoteDBRowMaker.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

RemoteDBPacer::RemoteDBPacer(RemoteDBRowMaker *maker, QObject *parent)
    : QThread(parent)
    , m_maker(maker)
{
}

void RemoteDBPacer::run()
{
    QElapsedTimer clock;
    clock.start();
    const auto timer = std::make_unique<QTimer>();
    // The time that really passed: a late tick still counts it all.
    connect(timer.get(), &QTimer::timeout, timer.get(), [this, &clock] { m_maker->advance(int(clock.restart())); },
            Qt::DirectConnection);
    timer->start(kTickMs);
    exec();
    timer->stop();
}
