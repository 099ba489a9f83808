// The demo's custom-widget plug-in: a clock (item class 200) shown above
// the screen ("isEmbedtoScene" false), its time once a second.
#include "CustomWidgetInterface.h"

#include <QLabel>
#include <QTime>
#include <QTimer>

// A label that keeps itself up to date: its own timer calls tick, and nothing outside has to drive
// it.
class ClockLabel : public QLabel
{
public:
    explicit ClockLabel(QWidget *parent)
        : QLabel(parent)
    {
        setObjectName(QStringLiteral("DemoClock"));
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("QLabel { background: #263238; color: #ffffff; border-radius: 6px; "
                                     "font: bold 26px \"Droid Sans Fallback\"; }"));
        // The label is the timer's parent, so the timer is deleted with it and cannot fire into a
        // label that is gone.
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ClockLabel::tick);
        timer->start(1000);
        // Without this first call the label would stay empty until the timer's first second is
        // over.
        tick();
    }

private:
    // Reads the system clock each time instead of counting ticks, so a late or lost tick leaves no
    // lasting error.
    void tick() { setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); }
};

class ClockWidgetPlugin : public QObject, public CustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CustomWidgetInterface_iid)
    Q_INTERFACES(CustomWidgetInterface)
    Q_PROPERTY(bool isEmbedtoScene READ isEmbedtoScene)

public:
    // Not an override: the Q_PROPERTY above makes it readable by name through the meta-object.
    bool isEmbedtoScene() const { return false; }
    int classId() const override { return 200; }
    QString name() const override { return QStringLiteral("Clock"); }
    QString group() const override { return QStringLiteral("Demo"); }
    QString toolTip() const override { return QStringLiteral("The panel's time"); }
    QString whatsThis() const override { return QString(); }
    QWidget *createWidget(QWidget *parent, bool) override { return new ClockLabel(parent); }
};

#include "ClockWidgetPlugin.moc"
