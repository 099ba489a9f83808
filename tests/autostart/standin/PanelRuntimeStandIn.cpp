// A stand-in for PanelRuntime in the supervisor's tests. It reports what
// happens to it, one line at a time, into the file named by STANDIN_LOG:
//   "start <pid> <arguments...>", "size <w>x<h>", "press <x> <y>", "box <w>x<h>",
//   with STANDIN_ZONE set also "zone <seconds east of UTC>" of its local clock.
// STANDIN_MODE: "exit" ends at once (code 1, as a runtime that dies);
// "crash" aborts at once; "ignore-term" ignores SIGTERM; with STANDIN_CLOCK
// set it writes a moving seconds word into the supervisor's shared segment,
// as the runtime does;
// anything else shows a full-screen window of one colour (STANDIN_COLOR,
// default green) with a blue 100 x 100 square at its top left. With
// STANDIN_MESSAGEBOX set it opens a message box once its window is shown;
// with STANDIN_SAVER a magenta window of its own (a child of the main one,
// as the runtime's saver view) that asks for full screen; with STANDIN_TIP a
// small yellow window without a parent, as the tip Qt makes while none of
// the program's windows has the focus.

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <sys/shm.h>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

void report(const QString &line)
{
    QFile file(qEnvironmentVariable("STANDIN_LOG"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8() + '\n');
}

class Window : public QWidget
{
public:
    explicit Window(const QColor &color) : m_color(color) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
        painter.fillRect(0, 0, 100, 100, Qt::blue);
    }
    void resizeEvent(QResizeEvent *) override
    {
        report(QStringLiteral("size %1x%2").arg(width()).arg(height()));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        report(QStringLiteral("press %1 %2").arg(event->pos().x()).arg(event->pos().y()));
    }

private:
    QColor m_color;
};

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    report(QStringLiteral("start %1 %2").arg(::getpid()).arg(arguments.join(QLatin1Char(' '))));
    if (qEnvironmentVariableIsSet("STANDIN_ZONE"))
        report(QStringLiteral("zone %1").arg(QDateTime::currentDateTime().offsetFromUtc()));
    const QByteArray mode = qgetenv("STANDIN_MODE");
    if (mode == "exit")
        return 1;
    if (mode == "crash")
        std::abort();
    if (mode == "ignore-term")
        std::signal(SIGTERM, SIG_IGN);

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QString color = qEnvironmentVariable("STANDIN_COLOR", QStringLiteral("green"));
    Window window{ QColor(color) };
    window.show();
    QTimer clock;
    if (qEnvironmentVariableIsSet("STANDIN_CLOCK")) {
        const QByteArray root = qgetenv("PANEL_ROOT") + '/';
        const int id = ::shmget(::ftok(root.constData(), 'P'), 16, 0);
        void *address = id < 0 ? reinterpret_cast<void *>(-1) : ::shmat(id, nullptr, 0);
        if (address != reinterpret_cast<void *>(-1)) {
            auto *words = static_cast<volatile quint16 *>(address);
            QObject::connect(&clock, &QTimer::timeout, [words] { words[6] = quint16((words[6] + 1) % 60); });
            clock.start(250);
        }
    }
    if (qEnvironmentVariableIsSet("STANDIN_MESSAGEBOX")) {
        QTimer::singleShot(300, &window, [&window] {
            auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Stand-in"),
                                        QStringLiteral("A message of the stand-in"), QMessageBox::Ok, &window);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
            QTimer::singleShot(300, box, [box] { report(QStringLiteral("box %1x%2").arg(box->width()).arg(box->height())); });
        });
    }
    if (qEnvironmentVariableIsSet("STANDIN_SAVER")) {
        QTimer::singleShot(300, &window, [&window] {
            auto *saver = new Window{ QColor(255, 0, 255) };
            saver->setParent(&window, Qt::Window | Qt::WindowStaysOnTopHint);
            saver->showFullScreen();
        });
    }
    std::unique_ptr<Window> tip;   // no parent: no transient parent either
    if (qEnvironmentVariableIsSet("STANDIN_TIP")) {
        QTimer::singleShot(300, &window, [&tip] {
            tip = std::make_unique<Window>(QColor(255, 255, 0));
            tip->resize(200, 60);
            tip->show();
            QTimer::singleShot(300, tip.get(), [&tip] {
                report(QStringLiteral("tip %1x%2").arg(tip->width()).arg(tip->height()));
            });
        });
    }
    return app.exec();
}
