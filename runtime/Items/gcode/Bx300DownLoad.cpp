#include "Bx300DownLoad.h"

#include "DlgLoaderProgress.h"
#include "HMIMetaInfo.h"
#include "NetClientDriver.h"
#include "ProgramSender.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace gcode {

namespace {

// A name the start frame can carry: one length byte, Latin-1.
bool sendableName(const QString &name)
{
    if (name.size() > 255)
        return false;
    for (const QChar c : name) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

Bx300DownLoad::Bx300DownLoad(QWidget *parent, const QString &ip, quint16 port)
    : QWidget(parent)
    , m_driver(std::make_unique<NetClientDriver>())
    , m_sender(new ProgramSender(m_driver.get()))
{
    hide();
    m_driver->config(port, ip.toLocal8Bit().constData(), 5000, -1, NetGlobal::TCP);
    // Only the worker uses the link, and it has nothing else to do while a
    // reply is due: it may wait inside the receive call.
    m_driver->setBlockingCalls(true);
    m_sender->moveToThread(&m_thread);
    connect(m_sender, &ProgramSender::progress, this, &Bx300DownLoad::progress);
    connect(m_sender, &ProgramSender::finished, this, &Bx300DownLoad::onFinished);
    m_thread.setObjectName(QStringLiteral("ProgramDownload"));
    m_thread.start();
}

Bx300DownLoad::~Bx300DownLoad()
{
    m_sender->requestStop();
    m_thread.quit();
    m_thread.wait();
    // Deleted here, once its thread has ended (a deleteLater at the thread's
    // finish ran in that thread while this one still touched the sender).
    delete m_sender;
    delete m_progress;
}

bool Bx300DownLoad::start(const QString &path, QString *error)
{
    if (m_running)
        return false;
    m_fileName = path.split(QLatin1Char('/')).last();
    if (!QFileInfo::exists(path) || m_fileName.isEmpty()) {
        *error = tr("DownLoad file does not exis");
        return false;
    }
    if (!sendableName(m_fileName)) {
        *error = tr("The downLoad file name cannot be sent");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > kMaxFileSize) {
        *error = tr("The downLoad file is too big");
        return false;
    }
    const QByteArray bytes = file.readAll();
    m_running = true;
    m_progress = new DlgLoaderProgress(HMIMetaInfo::mainWidget());
    connect(this, &Bx300DownLoad::progress, m_progress.data(), &DlgLoaderProgress::setValue);
    m_progress->showBar();
    const QByteArray name = m_fileName.toLatin1();
    QMetaObject::invokeMethod(m_sender, [sender = m_sender, bytes, name] { sender->send(bytes, name); },
                              Qt::QueuedConnection);
    return true;
}

void Bx300DownLoad::onFinished(int result)
{
    m_running = false;
    // The bar goes at once, whatever the end.
    delete m_progress;
    QString error;
    if (result == ProgramSender::ConnectFailed)
        error = tr("Unable to connect to Plc");
    else if (result != ProgramSender::Sent)
        error = tr("DownLoad failed");
    emit finished(result == ProgramSender::Sent, error);
}

bool Bx300DownLoad::downloadFile(const QString &path, QString &error)
{
    if (!start(path, &error))
        return false;
    bool ok = false;
    QEventLoop loop;
    connect(this, &Bx300DownLoad::finished, &loop, [&](bool sent, const QString &text) {
        ok = sent;
        if (!sent)
            error = text;
        loop.quit();
    });
    loop.exec();
    return ok;
}

} // namespace gcode
