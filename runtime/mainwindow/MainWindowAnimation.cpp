/*
 * Plays the change from one screen to the next with still pictures on two labels, while the live
 * view is kept from repainting. slot_sceneChangedAnimation picks the kind and starts either a
 * group of geometry animations or the spin time line; these are built on first use and kept for
 * later runs. Each start turns the updates of the main view off, and slot_sceneChangedFinished
 * turns them on again and hides the labels. m_oldScreenPixmap must hold the old picture before a
 * start; grow and spin then overwrite it with the new one.
 */
#include "MainWindow.h"

#include "ScreenScene.h"
#include "ScreenView.h"

#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QTimeLine>
#include <QTransform>
#include <QtMath>

#include <cmath>

namespace {

enum Kind { None = 0, Push = 1, Squeeze = 2, Uncover = 3, Grow = 4, Spin = 5, RandomKind = 6 };

constexpr int kPushMs = 500;
constexpr int kShortMs = 300;
constexpr int kSpinMs = 600;
constexpr int kSpinLastFrame = 18;
constexpr int kSpinUprightFrame = 16;
constexpr int kSpinFrameMs = 50;
// This is 2 to the power -5, the scale slot_animationFrameChanged computes for frame 0, so the
// first still and the first frame have the same size.
constexpr double kSpinStartScale = 0.03125;
constexpr int kGrowSeedWidth = 10;
constexpr int kGrowSeedHeight = 6;

// The group becomes the parent and owner of the animation. Both rectangles are fixed here, when
// the group is first built, and every later run of that group reuses them.
QPropertyAnimation *geometryAnimation(QLabel *label, const QRect &from, const QRect &to, int ms,
                                      QParallelAnimationGroup *group)
{
    auto *animation = new QPropertyAnimation(label, "geometry", group);
    animation->setDuration(ms);
    animation->setStartValue(from);
    animation->setEndValue(to);
    group->addAnimation(animation);
    return animation;
}

} // namespace

void MainWindow::slot_sceneChangedAnimation(int screenId, bool)
{
    ScreenScene *scene = m_loadedScenes.value(screenId);
    if (!scene)
        return;
    // Kept in a member because slot_sceneChangedAnimationing reads it on each step to know which
    // label to rescale.
    m_animationKind = scene->screenAnimation();
    if (m_animationKind == None || m_project.popupScreenIds.contains(screenId))
        return;
    // bounded(6) yields 0 to 5, so RandomKind cannot draw itself. A draw of 0 fails the range
    // check below and the screen changes without an animation.
    if (m_animationKind == RandomKind)
        m_animationKind = int(QRandomGenerator::global()->bounded(6));
    if (m_animationKind < Push || m_animationKind > Spin)
        return;
    if (m_animationKind == Spin) {
        startSpinAnimation();
        return;
    }
    QParallelAnimationGroup *running = m_animationGroups.value(m_animationKind);
    if (running && running->state() == QAbstractAnimation::Running)
        return;
    if (m_animationKind == Grow)
        startGrowAnimation();
    else if (!m_oldScreenPixmap.isNull())
        startPushAnimation(m_animationKind);
}

// Kinds 1 to 3: the old picture leaves to the left while the new one comes
// in (push), narrows (squeeze) or is uncovered below it.
void MainWindow::startPushAnimation(int kind)
{
    const int w = m_projectScreenSize.width();
    const int h = m_projectScreenSize.height();
    const QRect full(0, 0, w, h);
    const QPixmap newPicture = m_mainView->grab();
    // A reference into the container: assigning to it stores the new group for the next run.
    QParallelAnimationGroup *&group = m_animationGroups[kind];
    const bool fresh = !group;
    if (fresh) {
        group = new QParallelAnimationGroup(this);
        connect(group, &QAbstractAnimation::finished, this, &MainWindow::slot_sceneChangedFinished);
    }
    m_oldScreenLabel->setPixmap(m_oldScreenPixmap);
    m_oldScreenLabel->setGeometry(full);
    m_newScreenLabel->setPixmap(newPicture);
    if (kind == Uncover) {
        m_newScreenLabel->setGeometry(full);
        m_newScreenLabel->show();
        m_oldScreenLabel->show();
        m_oldScreenLabel->raise();
        if (fresh)
            geometryAnimation(m_oldScreenLabel, full, QRect(-w, 0, w, h), kShortMs, group);
    } else {
        m_oldScreenLabel->show();
        // Zero width at the right edge. With w = 800 the left edge runs from 800 to 0 while the
        // right edge stays, so halfway the new label covers 400 to 799.
        m_newScreenLabel->setGeometry(w, 0, 0, h);
        m_newScreenLabel->show();
        if (fresh && kind == Push) {
            geometryAnimation(m_oldScreenLabel, full, QRect(-w, 0, w, h), kPushMs, group);
            geometryAnimation(m_newScreenLabel, QRect(w, 0, 0, h), full, kPushMs, group);
        } else if (fresh) {
            // Narrowing the label does not shrink its picture, so each step of this animation also
            // calls slot_sceneChangedAnimationing to rescale it.
            QPropertyAnimation *old = geometryAnimation(m_oldScreenLabel, full, QRect(0, 0, 0, h), kShortMs, group);
            // Connected once, with the group: a connection per start would pile up.
            connect(old, &QVariantAnimation::valueChanged, this, &MainWindow::slot_sceneChangedAnimationing);
            geometryAnimation(m_newScreenLabel, QRect(w, 0, 0, h), full, kShortMs, group);
        }
    }
    m_mainView->setUpdatesEnabled(false);
    // KeepWhenStopped leaves the group alive after its run; m_animationGroups still points to it.
    group->start(QAbstractAnimation::KeepWhenStopped);
}

// Kind 4: the new picture grows from the middle of the screen.
void MainWindow::startGrowAnimation()
{
    const int w = m_projectScreenSize.width();
    const int h = m_projectScreenSize.height();
    const QRect full(0, 0, w, h);
    // On an 800 x 480 screen the seed is 10 x 6 at (395, 237).
    const QRect seed((w - kGrowSeedWidth) / 2, (h - kGrowSeedHeight) / 2, kGrowSeedWidth, kGrowSeedHeight);
    m_oldScreenLabel->setPixmap(m_oldScreenPixmap);
    m_oldScreenLabel->setGeometry(full);
    m_oldScreenLabel->show();
    m_oldScreenLabel->raise();
    // The label above has already taken the old picture, so the member can now carry the new one
    // at full size as the source for every scaling step. Grabbing earlier would put the new
    // picture on both labels.
    m_oldScreenPixmap = m_mainView->grab();
    m_newScreenLabel->setGeometry(seed);
    m_newScreenLabel->setPixmap(m_oldScreenPixmap.scaled(seed.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    m_newScreenLabel->show();
    m_newScreenLabel->raise();
    QParallelAnimationGroup *&group = m_animationGroups[Grow];
    if (!group) {
        group = new QParallelAnimationGroup(this);
        connect(group, &QAbstractAnimation::finished, this, &MainWindow::slot_sceneChangedFinished);
        QPropertyAnimation *grow = geometryAnimation(m_newScreenLabel, seed, full, kShortMs, group);
        connect(grow, &QVariantAnimation::valueChanged, this, &MainWindow::slot_sceneChangedAnimationing);
    }
    m_mainView->setUpdatesEnabled(false);
    group->start(QAbstractAnimation::KeepWhenStopped);
}

// Kind 5: the new picture spins in, growing from 1/32 to full size.
void MainWindow::startSpinAnimation()
{
    const int w = m_projectScreenSize.width();
    const int h = m_projectScreenSize.height();
    m_oldScreenLabel->setPixmap(m_oldScreenPixmap);
    m_oldScreenLabel->setGeometry(0, 0, w, h);
    m_oldScreenLabel->show();
    m_oldScreenLabel->raise();
    m_oldScreenPixmap = m_mainView->grab();
    m_newScreenLabel->setGeometry(0, 0, w, h);
    m_newScreenLabel->setAlignment(Qt::AlignCenter);
    m_newScreenLabel->setPixmap(m_oldScreenPixmap.scaled(int(w * kSpinStartScale), int(h * kSpinStartScale),
                                                         Qt::IgnoreAspectRatio, Qt::FastTransformation));
    m_newScreenLabel->show();
    m_newScreenLabel->raise();
    if (!m_spinTimeLine) {
        m_spinTimeLine = new QTimeLine(kSpinMs, this);
        m_spinTimeLine->setCurveShape(QTimeLine::LinearCurve);
        m_spinTimeLine->setFrameRange(0, kSpinLastFrame);
        m_spinTimeLine->setUpdateInterval(kSpinFrameMs);
        connect(m_spinTimeLine, &QTimeLine::frameChanged, this, &MainWindow::slot_animationFrameChanged);
        connect(m_spinTimeLine, &QTimeLine::finished, this, &MainWindow::slot_sceneChangedFinished);
    }
    m_mainView->setUpdatesEnabled(false);
    // QTimeLine::start() does nothing but warn while the line is running, so a running spin is
    // stopped first and starts over from frame 0. stop() does not emit finished.
    if (m_spinTimeLine->state() == QTimeLine::Running)
        m_spinTimeLine->stop();
    m_spinTimeLine->start();
}

// The property is set before valueChanged is emitted, so size() is already that of the current
// step. Scaling from the full picture each time keeps losses from adding up.
void MainWindow::slot_sceneChangedAnimationing(const QVariant &)
{
    if (m_animationKind == Grow)
        m_newScreenLabel->setPixmap(
            m_oldScreenPixmap.scaled(m_newScreenLabel->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    else if (m_animationKind == Squeeze)
        m_oldScreenLabel->setPixmap(
            m_oldScreenPixmap.scaled(m_oldScreenLabel->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void MainWindow::slot_animationFrameChanged(int frame)
{
    // Frame 16 is upright and full size. Frames 17 and 18 change nothing, which holds the finished
    // picture until the time line ends.
    if (frame < 0 || frame > kSpinUprightFrame)
        return;
    // The scale doubles every 3.2 frames: frame 0 gives 2^-5 = 1/32, frame 8 gives 2^-2.5, about
    // 0.18, and frame 16 gives 2^0 = 1.
    const qreal scale = qPow(2.0, (15.625 * frame - 250.0) / 50.0);
    QTransform transform;
    transform.scale(scale, scale);
    // A whole turn is no turn: no rounding may widen the upright picture.
    transform.rotate(std::fmod(22.5 * frame, 360.0));
    m_newScreenLabel->setPixmap(m_oldScreenPixmap.transformed(transform, Qt::FastTransformation));
    update();
}

// Shared end of all kinds. Dropping the pixmap means that push, squeeze and uncover are skipped at
// the next change unless a new old picture has been stored by then.
void MainWindow::slot_sceneChangedFinished()
{
    m_mainView->setUpdatesEnabled(true);
    m_oldScreenLabel->hide();
    m_newScreenLabel->hide();
    m_oldScreenPixmap = QPixmap();
    update();
}
