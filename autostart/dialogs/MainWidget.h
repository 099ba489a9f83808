#ifndef MAINWIDGET_H
#define MAINWIDGET_H

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLabel;

// The supervisor's top-level widget: full screen, hidden while the runtime
// shows its screens, the parent of the supervisor's dialogs, and the
// supervisor's end of the message channel with PanelRuntime. It sets the
// panel-wide values at construction (device type, project folder, device
// stamp and versions, "/logs/version.txt"). The settings panel it will host
// comes later; of the runtime's messages it acts on "hide_dlgLoader" and
// "openControlPanel" so far.
class MainWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    // The device type when no identity record says it: by screen size
    // (480 x 272: 16, 1024 x 600: 3, 1024 x 768: 10, else 2).
    static int deviceTypeForScreen(const QSize &size);
    // Applies the project's rotation to the display (calibration on request
    // is the settings panel's, later).
    void applyRotation(bool calibrate);
    int currentRotation() const { return m_rotation; }

    // "PanelRuntime trouble!\nPlease retry download project", translated.
    static QString runtimeTroubleText();
    // The text slot_showMessage shows; empty when none.
    QString message() const;

public slots:
    void slot_receivedPanelRuntimeMessage(const QString &name, const QByteArray &payload);
    // Shows `text` on this widget and the widget itself (the way into the
    // settings stays open): no runtime shows its screens.
    void slot_showMessage(const QString &text);

private:
    void writeVersionFile();
    void openControlPanel();

    int m_rotation = 0;
    QLabel *m_message = nullptr;
};

#endif
