/*
 * Turns a demo description into a project folder, opens a main window on it and clicks items by
 * id. build() has to succeed before window() is used, since window() makes the MainWindow on the
 * folder without checking it.
 */
#include "DemoWindowBed.h"

#include "DemoProject.h"
#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "ProjectBuilder.h"
#include "ScreenView.h"

#include <QGraphicsItem>
#include <QtTest>

DemoWindowBed::DemoWindowBed() = default;

// Defined here because destroying the unique_ptr needs the whole MainWindow class, which the
// header only declares.
DemoWindowBed::~DemoWindowBed() = default;

bool DemoWindowBed::build(const QString &description)
{
    QString error;
    ProjectBuilder builder;
    builder.setDescriptionFolder(QFileInfo(description).absolutePath());
    const QJsonObject demo = demoDescription(description, &error);
    // The builder runs only if both folders exist and the description was read.
    if (!m_root.isValid() || !m_project.isValid() || demo.isEmpty() || !builder.build(demo, m_project.path(), &error)) {
        qWarning("demo project not built: %s", qPrintable(error));
        return false;
    }
    HMIMetaInfo::setProjectPath(m_project.path());
    return true;
}

bool DemoWindowBed::open(const QString &description)
{
    if (!build(description))
        return false;
    window().show();
    return QTest::qWaitForWindowExposed(m_window.get());
}

MainWindow &DemoWindowBed::window()
{
    if (!m_window)
        m_window = std::make_unique<MainWindow>(m_project.path(), "test", -1, false, true);
    return *m_window;
}

void DemoWindowBed::tap(int itemId)
{
    QGraphicsItem *item = window().itemById(itemId);
    // On a missing item this leaves only tap(); the calling test runs on.
    QVERIFY2(item, qPrintable(QString::number(itemId)));
    ScreenView *view = window().mainView();
    // From the scene to the viewport, which takes the click.
    const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}
