#ifndef BX300DOWNLOAD_H
#define BX300DOWNLOAD_H

#include <QPointer>
#include <QThread>
#include <QWidget>

#include <memory>

class NetClientDriver;

// The runtime's program download lives in a namespace of its own: the
// supervisor has classes of these names for its controller transfers, and a
// program may link both libraries.
namespace gcode {

class DlgLoaderProgress;
class ProgramSender;

// Sends one program file to the controller's file service over TCP, with a
// progress bar over the screen. The frames go out on a worker thread, so the
// screen keeps answering; deleting the object stops a transfer between
// frames and waits for the worker.
class Bx300DownLoad : public QWidget
{
    Q_OBJECT

public:
    static constexpr quint16 kPort = 10855;
    static constexpr int kMaxFileSize = 0x500000;

    Bx300DownLoad(QWidget *parent, const QString &ip, quint16 port = kPort);
    ~Bx300DownLoad() override;

    // Checks the file and starts the transfer: false with `error` set when it
    // cannot start (nothing was sent); finished() tells the end.
    bool start(const QString &path, QString *error);
    // start() and a wait for its end in a local event loop.
    bool downloadFile(const QString &path, QString &error);
    bool isRunning() const { return m_running; }

signals:
    void progress(int value);
    void finished(bool ok, const QString &error);

private:
    void onFinished(int result);

    std::unique_ptr<NetClientDriver> m_driver;
    QThread m_thread;
    ProgramSender *m_sender;
    QPointer<DlgLoaderProgress> m_progress;
    QString m_fileName;
    bool m_running = false;
};

} // namespace gcode

#endif
