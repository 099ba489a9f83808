/*
 * Shows a ScreenScene in a frameless popup whose title bar, background and size follow the scene.
 * applyScene() sets these up, and showPopup() then opens the dialog at one pixel. The show event
 * starts a timer, and slotDelatShow() gives the dialog the size and place held by the scene.
 * Showing and hiding also switch the scene's visible flag and queue its "loaded" and "cleared"
 * calls. The scene is asked from the view each time, so no pointer to it is kept here.
 */
#include "ScreenDialog.h"

#include "ScreenScene.h"
#include "ScreenView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kDelayedSizeMs = 50;

QPalette withTransparentBase(QPalette palette)
{
    // Qt picks the colour group by the window's state, so one left out would turn opaque when the
    // dialog loses activation or is disabled.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::Base, Qt::transparent);
    return palette;
}

} // namespace

ScreenDialog::ScreenDialog(QWidget *parent)
    : QSSDialog(parent)
{
    // Events reach the dialog while the view is made: m_view stays null until then.
    m_view = new ScreenView(this);
    contentLayout()->addWidget(m_view);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
    // Taken before any transparent palette is set: applyScene() derives the transparent one from
    // it and goes back to it for opaque scenes in a modal dialog.
    m_savedPalette = m_view->viewport()->palette();
    connect(m_view, &ScreenView::longClicked, this, &QDialog::accept);
}

ScreenDialog::~ScreenDialog() = default;

// Null without a view, without a scene, or when the scene is of another class; callers must check.
ScreenScene *ScreenDialog::shownScene() const
{
    return m_view ? qobject_cast<ScreenScene *>(m_view->scene()) : nullptr;
}

void ScreenDialog::applyTitle(ScreenScene *scene)
{
    QLabel *title = titleLabel();
    if (!scene->isTitleEnabled()) {
        title->hide();
        closeButton()->hide();
        return;
    }
    title->show();
    setTitle(ScreenScene::translatedText(scene->title()));
    title->setAlignment(scene->alignment());
    // The bar is as high as the close button would be, even when that button is hidden;
    // applyScene() counts on this height.
    title->setFixedHeight(scene->closeBtnSize());
    if (scene->alignment() & Qt::AlignLeft)
        title->setIndent(5);
    else if (scene->alignment() & Qt::AlignRight)
        title->setIndent(32);
    else
        title->setIndent(0);
    if (scene->isCloseEnabled()) {
        closeButton()->setFixedSize(scene->closeBtnSize(), scene->closeBtnSize());
        closeButton()->show();
    } else {
        closeButton()->hide();
    }
}

void ScreenDialog::applyScene(ScreenScene *scene)
{
    if (!scene)
        return;
    const int width = int(scene->sceneRect().width());
    int height = int(scene->sceneRect().height());
    applyTitle(scene);
    // The title bar adds to the scene's height: a scene 300 high with button size 30 gives 330.
    if (scene->isTitleEnabled())
        height += scene->closeBtnSize();
    const QPalette transparent = withTransparentBase(m_savedPalette);
    // The modality chooses the branch, so it must be set before applyScene() is called.
    if (windowModality() == Qt::NonModal) {
        if (scene->isTransparent()) {
            setPalette(transparent);
            m_view->viewport()->setPalette(transparent);
            m_view->setPalette(transparent);
        }
    } else if (scene->isTransparent()) {
        setAttribute(Qt::WA_NoSystemBackground);
        m_view->viewport()->setPalette(transparent);
    } else {
        setAttribute(Qt::WA_NoSystemBackground, false);
        m_view->viewport()->setPalette(m_savedPalette);
    }
    setFixedSize(width, height);
    adjustSize();
}

void ScreenDialog::dismiss()
{
    closeButton()->setFocus(Qt::OtherFocusReason);
    reject();
}

void ScreenDialog::showPopup()
{
    // The real size follows shortly after the show (slotDelatShow).
    setFixedSize(1, 1);
    adjustSize();
    // exec() runs its own event loop, from which showPopup() can be called again. The dialog is
    // then only shown, as a second exec() must not start inside the first.
    if (m_inExec) {
        show();
        return;
    }
    m_inExec = true;
    if (windowModality() != Qt::NonModal)
        exec();
    else
        show();
    m_inExec = false;
}

void ScreenDialog::slotDelatShow()
{
    ScreenScene *scene = shownScene();
    if (!scene || !scene->popupSize().isValid())   // not placed yet
        return;
    setFixedSize(scene->popupSize());
    adjustSize();
    move(scene->popupPos());
}

void ScreenDialog::slot_autoHide()
{
    // Only the scene now in the view may close the dialog; a signal from an earlier scene, or a
    // direct call without a sender, does nothing.
    if (sender() && sender() == m_view->scene())
        accept();
}

bool ScreenDialog::event(QEvent *event)
{
    if (QGraphicsScene *scene = m_view ? m_view->scene() : nullptr) {
        if (event->type() == QEvent::WindowActivate)
            scene->setFocus(Qt::OtherFocusReason);
        else if (event->type() == QEvent::WindowDeactivate)
            scene->clearFocus();
    }
    // Goes straight to QWidget, past any event() of the classes between; the handlers below are
    // still reached from there.
    return QWidget::event(event);
}

void ScreenDialog::keyPressEvent(QKeyEvent *event)
{
    QSSDialog::keyPressEvent(event);
    // Enter and Return accept the dialog whatever the base class did with the key.
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
        accept();
}

void ScreenDialog::paintEvent(QPaintEvent *event)
{
    ScreenScene *scene = shownScene();
    // QWidget's own handler draws nothing, so what lies behind a transparent scene stays visible.
    if (scene && scene->isTransparent())
        QWidget::paintEvent(event);
    else
        QSSDialog::paintEvent(event);
}

void ScreenDialog::showEvent(QShowEvent *event)
{
    if (ScreenScene *scene = shownScene()) {
        if (!scene->isVisible())
            scene->setIsVisible(true);
        // Queued, so the scene's "loaded" runs from the event loop, after this handler has
        // finished and the visible flag is set.
        QMetaObject::invokeMethod(scene, "loaded", Qt::QueuedConnection);
    }
    QSSDialog::showEvent(event);
    QTimer::singleShot(kDelayedSizeMs, this, &ScreenDialog::slotDelatShow);
}

void ScreenDialog::hideEvent(QHideEvent *event)
{
    QSSDialog::hideEvent(event);
    if (ScreenScene *scene = shownScene()) {
        // Queued as well: the visible flag is already false when "cleared" runs.
        QMetaObject::invokeMethod(scene, "cleared", Qt::QueuedConnection);
        if (scene->isVisible())
            scene->setIsVisible(false);
    }
}

void ScreenDialog::changeEvent(QEvent *event)
{
    // Change events end here: only a language change re-titles the dialog.
    if (event->type() == QEvent::LanguageChange) {
        if (ScreenScene *scene = shownScene())
            applyTitle(scene);
    }
}
