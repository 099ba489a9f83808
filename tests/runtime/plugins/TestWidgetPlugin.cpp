// A custom-widget plug-in for the tests: class id PANEL_TEST_CLASS_ID, a
// label widget named "TestWidget<id>"; built once without the placement
// property and once (PANEL_TEST_OVER_SCENE) with "isEmbedtoScene" false.
#include "CustomWidgetInterface.h"

#include <QLabel>
#include <QObject>

class TestWidgetPlugin : public QObject, public CustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CustomWidgetInterface_iid)
    Q_INTERFACES(CustomWidgetInterface)
#ifdef PANEL_TEST_OVER_SCENE
    Q_PROPERTY(bool isEmbedtoScene READ isEmbedtoScene)
#endif

public:
    bool isEmbedtoScene() const { return false; }
    int classId() const override { return PANEL_TEST_CLASS_ID; }
    QString name() const override { return QStringLiteral("TestWidget"); }
    QString group() const override { return QStringLiteral("tests"); }
    QString toolTip() const override { return QString(); }
    QString whatsThis() const override { return QString(); }
    QWidget *createWidget(QWidget *parent, bool) override
    {
        auto *label = new QLabel(QStringLiteral("plug-in %1").arg(PANEL_TEST_CLASS_ID), parent);
        label->setObjectName(QStringLiteral("TestWidget%1").arg(PANEL_TEST_CLASS_ID));
        return label;
    }
};

#include "TestWidgetPlugin.moc"
