/*
 * Opens, places and closes popup screens for panel functions and scripts. ShowPopup reads the
 * argument text, has ActivateScreen bring the screen in, takes the dialog from popupDialog and
 * lets placeAndShowPopup put it on view. Modal popups share m_popupDialog, while the others have a
 * dialog each, kept by screen id. The work is done on the GUI thread, which the script functions
 * reach by queued calls. Once a modal popup has closed, slot_popupFinished makes the main view's
 * screen the current one again.
 */
#include "MainWindow.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "ScreenDialog.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "SenderBlocker.h"

#include <QApplication>
#include <QDialog>
#include <QtMath>

namespace {

// popupCoordinate cuts two characters off the end of a tag reference, so its number must follow
// the length of this marker.
constexpr char kTagMarker[] = "%1";

// Only -1 itself asks for centring, with a tolerance for the floating-point value. Another
// negative number such as -2 is a position, which placeAndShowPopup raises to 0.
bool isCentreValue(double value)
{
    return qAbs(value + 1.0) <= 1e-12;
}

} // namespace

// Finds the dialog a popup scene belongs in, making it at first use if the popup is not modal. It
// does not put the scene into the dialog; showPopupOf does that.
ScreenDialog *MainWindow::popupDialog(ScreenScene *scene, int screenId)
{
    if (!scene)
        return nullptr;
    if (scene->isModal()) {
        // The shared dialog changes its style only when another scene is about to take it over.
        if (m_popupDialog->view()->scene() != scene)
            m_popupDialog->setStyleSheet(scene->styleSheet());
        return m_popupDialog;
    }
    ScreenDialog *dialog = m_popupDialogs.value(screenId);
    if (!dialog) {
        dialog = new ScreenDialog(HMIMetaInfo::mainWidget());
        dialog->setModal(false);
        dialog->setStyleSheet(scene->styleSheet());
        m_popupDialogs.insert(screenId, dialog);
    } else if (m_popupDialogScenes.value(screenId) == scene) {
        return dialog;
    }
    // A screen loaded anew has a new scene under the same id. Remembering the scene tells when
    // aboutToHide must be connected again, while a dialog still bound to its scene returns above.
    m_popupDialogScenes.insert(screenId, scene);
    connect(scene, &ScreenScene::aboutToHide, dialog, &ScreenDialog::slot_autoHide, Qt::UniqueConnection);
    return dialog;
}

// Places the dialog relative to the main container, with its whole frame inside the free room
// where it fits, and shows it if it is not yet visible. Where a centre flag is set, the coordinate
// beside it is ignored.
void MainWindow::placeAndShowPopup(ScreenDialog *dialog, bool centreX, bool centreY, double x, double y)
{
    if (!dialog)
        return;
    const int width = qMax(m_mainContainer->width(), m_projectScreenSize.width());
    const int height = qMax(m_mainContainer->height(), m_projectScreenSize.height());
    // A window not made yet reports a frame one pixel short of its size.
    const QSize frame = dialog->frameGeometry().size().expandedTo(dialog->size());
    const int freeWidth = width - frame.width();
    const int freeHeight = height - frame.height();
    // With 800 pixels of width and a frame of 300 the room is 500: centred gives 250, -5 gives 0,
    // 120.7 gives 120 and 900 gives 500.
    const auto offset = [](bool centre, double wanted, int room) {
        if (centre)
            return room / 2;
        if (wanted < 0)
            return 0;
        return wanted <= room ? int(wanted) : room;
    };
    const QPoint pos = m_mainContainer->mapToGlobal(QPoint(0, 0))
                       + QPoint(offset(centreX, x, freeWidth), offset(centreY, y, freeHeight));
    dialog->move(pos);
    // The scene learns its place before the return below, so a popup that is merely moved is
    // recorded too.
    if (auto *scene = qobject_cast<ScreenScene *>(dialog->view()->scene())) {
        scene->setPopupPos(pos);
        scene->setPopupSize(dialog->size());
    }
    if (dialog->isVisible())
        return;
    // A modal dialog left open would block input to the new popup, so visible modal ones are
    // hidden first. Popups that are not modal stay.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *other = qobject_cast<QDialog *>(window);
        if (other && other != dialog && other->isVisible() && other->windowModality() != Qt::NonModal)
            other->hide();
    }
    // The dialog may be deleted while a modal popup runs its loop inside showPopup(). The guard
    // then turns null, and the modality has to be read beforehand.
    const QPointer<ScreenDialog> guard(dialog);
    const bool modal = dialog->windowModality() != Qt::NonModal;
    dialog->showPopup();
    // A modal popup's loop ended (or was left when another popup hid it):
    // the main screen is the current one again, if the dialog still exists.
    if (modal && guard && guard == m_popupDialog && !guard->isInExec() && !guard->isVisible())
        slot_popupFinished(guard->result());
}

// Loads nothing: the caller did. Puts the popup scene into its dialog and,
// with showPopup, places it centred and shows it.
void MainWindow::showPopupOf(int screenId, ScreenScene *scene, bool newlyLoaded, bool showPopup)
{
    QPointer<ScreenDialog> dialog(popupDialog(scene, screenId));
    if (!dialog)
        return;
    {
        const SenderBlocker blocker(sender());
        showScreen(dialog->view(), scene, screenId, newlyLoaded, true, false);
        dialog->applyScene(scene);
    }
    // The guarded pointer is tested again after the scene change. Both centre flags are set, so
    // the zeros are not used as a position.
    if (showPopup && dialog)
        placeAndShowPopup(dialog, true, true, 0, 0);
}

// A coordinate of ShowPopup: a number (-1 centres), a tag reference ("12%1",
// never centred), or nothing, which centres. False when a tag's value is no
// number: the popup then stays as it is.
bool MainWindow::popupCoordinate(const QStringList &parts, int index, double *value, bool *centre) const
{
    *value = -1;
    *centre = true;
    if (index >= parts.size())
        return true;
    const QString &text = parts.at(index);
    if (text.endsWith(QLatin1String(kTagMarker))) {
        HMIService *service = HMIService::getHMIService();
        bool ok = false;
        // For "12%1" the tag is 12. The same flag then reports whether its value is a number. A
        // tag holding -1 does not centre: it counts as a position and ends at 0.
        const int tagId = text.left(text.size() - 2).toInt(&ok);
        if (ok && service)
            *value = service->tagValue(tagId).toDouble(&ok);
        if (!ok || !service) {
            PANEL_DEBUG << "ShowPopup: the coordinate tag" << text << "holds no number";
            return false;
        }
        *centre = false;
        return true;
    }
    *value = text.toDouble();
    *centre = isCentreValue(*value);
    return true;
}

// Takes "id,x,y": "12,100,-1" puts popup 12 at x 100, centred vertically. Both coordinates are
// read before the screen is activated, so an unusable tag leaves everything as it was.
void MainWindow::ShowPopup(const QString &arguments)
{
    if (runOnGuiThread([=] { ShowPopup(arguments); }))
        return;
    const QStringList parts = arguments.split(QLatin1Char(','), Qt::KeepEmptyParts);
    double x = -1;
    double y = -1;
    bool centreX = true;
    bool centreY = true;
    if (!popupCoordinate(parts, 1, &x, &centreX) || !popupCoordinate(parts, 2, &y, &centreY))
        return;
    const QString idText = parts.value(0);
    ActivateScreen(idText, false);
    const int id = idText.toInt();
    ScreenScene *scene = m_loadedScenes.value(id);
    // The scene is looked up only after ActivateScreen; if the id is no popup or its screen is not
    // loaded, nothing is placed.
    if (m_project.popupScreenIds.contains(id) && scene)
        placeAndShowPopup(popupDialog(scene, id), centreX, centreY, x, y);
}

void MainWindow::HidePopup(const QString &arguments)
{
    if (runOnGuiThread([=] { HidePopup(arguments); }))
        return;
    const int id = arguments.toInt();
    ScreenScene *scene = m_loadedScenes.value(id);
    if (!scene)
        return;
    const SenderBlocker blocker(sender());
    if (!m_project.popupScreenIds.contains(id))
        return;
    ScreenDialog *dialog = popupDialog(scene, id);
    // Modal popups share one dialog, so without the visibility test hiding a popup that is not on
    // view could close the one that is.
    if (dialog && scene->isVisible())
        dialog->accept();
}

void MainWindow::HideAllPopups()
{
    if (runOnGuiThread([this] { HideAllPopups(); }))
        return;
    const SenderBlocker blocker(sender());
    // Several popups can be open at once, since those that are not modal have their own dialogs.
    // The visibility test protects the shared dialog as in HidePopup.
    for (int id : qAsConst(m_project.popupScreenIds)) {
        ScreenScene *scene = m_loadedScenes.value(id);
        if (!scene || !scene->isVisible())
            continue;
        if (ScreenDialog *dialog = popupDialog(scene, id))
            dialog->dismiss();
    }
}

// Takes the current screen from the scene in the main view, by a reverse lookup that gives 0 when
// the scene is not in the table. With screen 3 there and popup 12 current, the id goes back to 3
// and the register is written; if nothing changed, no write happens.
void MainWindow::slot_popupFinished(int)
{
    if (!m_mainView)
        return;
    const int id = m_loadedScenes.key(qobject_cast<ScreenScene *>(m_mainView->scene()), 0);
    if (id != 0 && id != m_currentScreenId) {
        m_currentScreenId = id;
        writeCurrentScreenRegister();
    }
}

void MainWindow::slot_alarmViewAutoHide(int screenId)
{
    HidePopup(QString::number(screenId));
}

// Queued, so the script goes on at once and does not wait for a modal popup to close. ShowPopup is
// found by name at run time and must stay invokable. Ids below 1 are ignored.
void MainWindow::JS_ShowPopup(int screenId, int x, int y)
{
    if (screenId >= 1)
        QMetaObject::invokeMethod(this, "ShowPopup", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("%1,%2,%3").arg(screenId).arg(x).arg(y)));
}

void MainWindow::JS_HidePopup(int screenId)
{
    if (screenId >= 1)
        QMetaObject::invokeMethod(this, "HidePopup", Qt::QueuedConnection, Q_ARG(QString, QString::number(screenId)));
}

void MainWindow::JS_HideAllPopups()
{
    // Queued like the two above, so the popup requests of one script thread are carried out in the
    // order it made them.
    QMetaObject::invokeMethod(this, "HideAllPopups", Qt::QueuedConnection);
}
