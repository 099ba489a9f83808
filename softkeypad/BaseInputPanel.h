#ifndef BASEINPUTPANEL_H
#define BASEINPUTPANEL_H

#include <QFrame>
#include <QRect>
#include <QSize>

class InputContext;
class InputLine;
class MoveButton;
class QBoxLayout;
class QLabel;

// Common part of the keyboards: the read-only line that mirrors the editor,
// the hint and the drag handle. A panel is a plain frame inside the editor's
// window (never a top-level the compositor would place) and never takes the
// focus away from the editor; its context shows, places and hides it.
class BaseInputPanel : public QFrame
{
    Q_OBJECT

public:
    BaseInputPanel(InputContext *context, QWidget *parent = nullptr);

    InputLine *inputLine() const { return m_inputEdit; }
    MoveButton *moveHandle() const { return m_moveButton; }
    QString tipText() const { return m_tipText; }
    virtual void setTipText(const QString &text);
    virtual void setPanelStyle(const QString &styleSheet);
    // Where a drag may take the panel, in its host's coordinates.
    void setMoveBounds(const QRect &bounds) { m_moveBounds = bounds; }
    // A key the operator types on a real keyboard while the panel shows.
    void typeKey(QKeyEvent *event) { keyPressEvent(event); }
    // Every key up and unlocked.
    void releaseKeys();
    // A hidden panel that was a window of its own gives its native window up.
    void dropNativeWindow();
    // How much taller the panel may grow while it shows (a bar it adds as
    // the operator types): its place is chosen for that height from the
    // start, so that its keys stay under the fingers.
    virtual int growth() const { return 0; }

    // A key the editor did not take (or what a tap outside would drop),
    // told in words beside the input line: the line stays in sight and
    // every key goes on working. It shares the line's row, so no key moves.
    // Empty: the line has the row to itself again.
    void showRefusal(const QString &text);
    bool showsRefusal() const;
    QLabel *refusalLabel() const { return m_refusalLabel; }

signals:
    void characterGenerated(QChar character);
    // A key the panel offers but the editor can never take (shown disabled).
    void keyRefused(QChar character);
    void hidden();

public slots:
    void slot_moveKeyboard(const QPoint &distance);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The input line's row, with the refusal beside the line: each panel
    // puts it in its own layout.
    QBoxLayout *lineRow() const { return m_lineRow; }
    // The background between keys takes a press: nothing under the panel gets it.
    void mousePressEvent(QMouseEvent *event) override;
    // The colour the style sheet gives the Enter key's text; invalid without one.
    static QColor iconColour(QWidget *enterKey);
    // An icon resource drawn in `colour` (black when invalid); null when the
    // resource is missing.
    static QPixmap tintedIcon(const QString &resource, const QColor &colour, const QSize &size);

    InputContext *const m_inputContext;
    InputLine *m_inputEdit;
    MoveButton *m_moveButton;
    QString m_tipText;
    QRect m_moveBounds;
    QLabel *m_refusalLabel;
    QBoxLayout *m_lineRow;

private:
    // Whether the sheet's background covers the whole panel: then the
    // window beneath is not painted first on every opening.
    void settleOpaqueness();

    QSize m_probedSize;
    QString m_probedSheet;
    const QStyle *m_probedStyle = nullptr;
};

#endif
