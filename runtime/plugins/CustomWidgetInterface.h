#ifndef CUSTOMWIDGETINTERFACE_H
#define CUSTOMWIDGETINTERFACE_H

#include <QtPlugin>

class QWidget;

// What a custom-widget plug-in offers the runtime: the item class id it
// serves and its widgets. The root object of the plug-in may carry the
// property "isEmbedtoScene" (bool): false places the widget above the
// screen view instead of inside the scene.
//
// The four operations between classId() and createWidget() are not called
// by the runtime; a plug-in may answer them as it likes.
class CustomWidgetInterface
{
public:
    virtual ~CustomWidgetInterface() = default;

    virtual int classId() const = 0;
    virtual QString name() const = 0;
    virtual QString group() const = 0;
    virtual QString toolTip() const = 0;
    virtual QString whatsThis() const = 0;
    // A new widget of the class with `parent` (may be null); the runtime
    // always passes true for `forScreen`.
    virtual QWidget *createWidget(QWidget *parent, bool forScreen) = 0;
};

#define CustomWidgetInterface_iid "Velantra.Control.HMI.KR5500.CustomWidget"
Q_DECLARE_INTERFACE(CustomWidgetInterface, CustomWidgetInterface_iid)

#endif
