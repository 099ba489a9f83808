#ifndef INPUTCONTEXT_H
#define INPUTCONTEXT_H

#include <QElapsedTimer>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <qpa/qplatforminputcontext.h>

class BaseInputPanel;
class NumberInputPanel;
class PanelHost;
class QGraphicsView;
class QLineEdit;
class StringInputPanel;

// The panel's soft keyboard, as the application's input context: Qt routes
// every editor's software-input-panel request here (the "softkeypad" plug-in
// makes one per process when QT_IM_MODULE names it). For the focused editor
// it picks the number or the string panel, copies the editor's text, echo
// mode and hint into it, places it beside the editor inside the program's
// main widget, and delivers the panel's keys back to the editor as key events
// or input-method commits.
//
// Screen items (LineEditItem and its kin) are reached only by class name,
// property and slot names. Panels are made on first use (Qt makes the
// context inside the application's constructor) and deleted by quit(), which
// each program calls before its QApplication goes: Qt deletes the context
// only after that.
class InputContext : public QPlatformInputContext
{
    Q_OBJECT

public:
    InputContext();
    ~InputContext() override;

    // The context of this process, or null when the plug-in was not loaded.
    static InputContext *instance();

    void setMainWidget(QWidget *mainWidget);
    QWidget *mainWidget() const { return m_mainWidget; }

    void setNumberStyle(const QString &styleSheet);
    void setStringStyle(const QString &styleSheet);
    void setSmallStyle();
    void quit();
    bool hasQuit() const { return m_quit; }

    void setEditorPos(const QPoint &unused = QPoint());
    void updatePosition(bool selectAll);
    QPair<bool, QString> VAL_QDoubleSpinBox() const;
    void dealGraphicsViewNotSelectAll(QGraphicsView *view);
    void dealLineEditNotSelectAll(QLineEdit *edit);
    void dealGraphicsViewKeyMinus(QGraphicsView *view);

    // Where a panel of `panelSize` goes for an editor whose anchor (the
    // bottom-left corner, or the caret) is `anchor`: below it, else above it,
    // kept inside `bounds` (the main widget), never left of or above it.
    static QPoint panelPosition(const QPoint &anchor, int anchorHeight, const QSize &panelSize, const QRect &bounds);
    // A panel of its own that would cover its editor at `at` goes beside the
    // editor instead, right of it or else left of it, level with it as far as
    // `bounds` allow; where neither side has room it stays at `at`.
    static QPoint besideEditor(const QRect &editor, const QSize &panelSize, const QRect &bounds, const QPoint &at);
    // `at`, moved as little as keeps a panel of that size inside `bounds`.
    static QPoint keptInside(const QPoint &at, const QSize &panelSize, const QRect &bounds);

    QRect editorRect() const { return m_editorRect; }
    QWidget *focusWidget() const { return m_focusWidget; }
    // Whether keys changed the entry since the panel opened or Enter last
    // wrote it: a screen item's entry is written by Enter only, and a tap
    // outside asks once before it drops one.
    bool entryTyped() const { return m_entryTyped; }
    QObject *watchedEditor() const { return m_watchedEditor; }
    BaseInputPanel *currentPanel() const;
    NumberInputPanel *numberPanel();
    StringInputPanel *stringPanel();

    QString identifierName() const { return QStringLiteral("InputContext"); }
    QString language() const { return QStringLiteral("en_US"); }
    bool isComposing() const { return false; }

    bool isValid() const override { return true; }
    void reset() override {}
    bool filterEvent(const QEvent *event) override;
    void showInputPanel() override;
    void hideInputPanel() override;
    bool isInputPanelVisible() const override;
    QLocale locale() const override;
    void setFocusObject(QObject *object) override;

signals:
    void clear();

private slots:
    void slot_sendCharacter(QChar character);
    void slot_sendText(const QString &text);
    void slot_updatePosition();
    void slot_currentTextChanged(const QString &text);
    void slot_oldObjectDelete();
    void slot_panelHidden();
    void slot_keyRefused(QChar character);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Editor;
    Editor resolveEditor(bool selectAll);
    bool ensurePanels();
    void applyStyle(BaseInputPanel *panel, const QString &styleSheet, const QString &fallback);
    void watchEditor(QObject *editor);
    // `keepPlace`: a re-placement of a shown panel after its size changed.
    void placePanel(const QPoint &anchor, int anchorHeight, const QString &hint, bool keepPlace);
    // Whether the editor's window has room for the panel below or above the editor.
    bool windowHolds(BaseInputPanel *panel, const QPoint &anchor, int anchorHeight) const;
    bool handlePress(QObject *watched, QEvent *event);
    // A modal box other than the editor's own window, shown over it; null without one.
    QWidget *modalOverEditor() const;
    QWidget *editorWindow(QObject *editor) const;
    QPoint pressInEditor() const;
    void refreshFocusWidget();
    void syncSpinBox(int code);
    static bool isContentKey(int code);
    void refuse(const QString &key);
    void endRefusal();
    QString refusalText(const QString &key) const;
    // The panel's line shows the editor's selection: a text selected on
    // opening, which the first key replaces, looks selected.
    void mirrorSelection();
    // A key changed the entry, or left it as it was (a refused key).
    void noteKeyTaken(bool changed, const QString &key);
    // A tap outside would drop a screen item's entry that Enter has not
    // written: the first such tap asks (true), the next one drops it.
    bool asksBeforeDrop();
    // Tells a screen item that the keyboard holds its entry (or no longer).
    static void holdEntry(QObject *editor, bool held);

    QRect m_editorRect = QRect(0, 0, 0, 0).adjusted(0, 0, -1, -1);
    QPointer<QWidget> m_mainWidget;
    QPointer<QObject> m_watchedEditor;
    QPointer<BaseInputPanel> m_currentPanel;
    QPointer<StringInputPanel> m_stringPanel;
    QPointer<NumberInputPanel> m_numberPanel;
    QString m_numberStyle;
    QString m_stringStyle;
    QString m_numberStyleApplied;
    QString m_stringStyleApplied;
    QPointer<QWidget> m_focusWidget;
    PanelHost *m_host;
    bool m_quit = false;
    // The key event this context is delivering: its own, never a typed one.
    const QEvent *m_sentKey = nullptr;
    bool m_escapeByTap = false;
    bool m_entryTyped = false;
    bool m_dropAsked = false;
    QPointer<QObject> m_openedEditor;
    QPointer<QWidget> m_openedWindow;
    // Since a panel opened (invalid while none shows): the second tap of the
    // double tap that opened it comes within the double-click interval.
    QElapsedTimer m_openedSince;
    QPoint m_openedAt;   // where the tap that opened the panel landed, in the host
};

#endif
