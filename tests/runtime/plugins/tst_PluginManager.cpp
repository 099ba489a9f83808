#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "PanelRootDir.h"
#include "PluginManager.h"
#include "RuntimeProject.h"

#include <QDir>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The test plug-ins: class 200 without the placement property, class 200
// and 201 with "isEmbedtoScene" false.
const QString kInScene = QStringLiteral(PANEL_PLUGIN_200);
const QString kOver200 = QStringLiteral(PANEL_PLUGIN_200_OVER);
const QString kOver201 = QStringLiteral(PANEL_PLUGIN_201_OVER);

using Files = QMap<QString, QString>;   // name in the folder -> plug-in built

bool place(const QString &folder, const Files &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString target = QDir(folder).filePath(it.key());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(it.value(), target))
            return false;
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    return true;
}

QJsonObject object(int classId, int id)
{
    return QJsonObject{ { "classId", classId }, { "id", id }, { "props", QJsonArray() } };
}

} // namespace

// The custom-widget plug-ins of a project: which files are loaded (names,
// the "arm/" folder, owners and rights, links), the first of a class id,
// the placement in or over the scene, and a class no plug-in offers.
class tst_PluginManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void whichFiles_data();
    void whichFiles();
    void firstOfAClassWins();
    void refusedFiles_data();
    void refusedFiles();
    void placement_data();
    void placement();

private:
    QString folder() const { return m_project.path() + QStringLiteral("/plugins/custom/"); }

    PanelRootDir m_root;
    QTemporaryDir m_project;
    QTemporaryDir m_outside;
    std::unique_ptr<RuntimeProject> m_runtimeProject;
    std::unique_ptr<MainWindow> m_window;
};

void tst_PluginManager::initTestCase()
{
    QVERIFY(m_root.isValid());
    HMIMetaInfo::setProjectPath(m_project.path());
}

void tst_PluginManager::cleanup()
{
    m_window.reset();
    m_runtimeProject.reset();
    PluginManager::destroy();
    QDir(m_project.path() + QStringLiteral("/plugins")).removeRecursively();
    HMIMetaInfo::setProjectPath(m_project.path());
}

void tst_PluginManager::whichFiles_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QList<int>>("classIds");
    QTest::newRow("arm/ replaces the folder") << Files{ { "a.so", kInScene }, { "arm/b.so", kOver201 } }
                                              << QList<int>{ 201 };
    QTest::newRow("\".so\" at the end, any case") << Files{ { "widget.SO.bak", kInScene }, { "W.SO", kOver201 } }
                                                 << QList<int>{ 201 };
    QTest::newRow("no folder") << Files{} << QList<int>{};
}

void tst_PluginManager::whichFiles()
{
    QFETCH(Files, files);
    QFETCH(QList<int>, classIds);
    QVERIFY(place(folder(), files));
    PluginManager *plugins = PluginManager::instance();
    QCOMPARE(plugins->classIds(), classIds);
    QVERIFY(plugins->failedFiles().isEmpty());
    // A class no plug-in offers: in the scene, and no widget.
    QVERIFY(plugins->isEmbedToScene(999));
    QVERIFY(!plugins->createWidget(999, nullptr, true));
}

// Two plug-ins of class 200: the first listed serves it, the warning names
// the second.
void tst_PluginManager::firstOfAClassWins()
{
    QVERIFY(place(folder(), Files{ { "p1.so", kInScene }, { "p2.so", kOver200 } }));
    const MessageLog messages;
    PluginManager *plugins = PluginManager::instance();
    QCOMPARE(plugins->classIds(), QList<int>{ 200 });
    const QStringList warnings = messages.messages(QtWarningMsg, QStringLiteral("already exist!"));
    QCOMPARE(warnings.size(), 1);
    const bool secondIsOver = warnings.first().contains(QStringLiteral("p2.so classId = 200 already exist!"));
    QVERIFY(secondIsOver || warnings.first().contains(QStringLiteral("p1.so classId = 200 already exist!")));
    // The one kept decides the placement.
    QCOMPARE(plugins->isEmbedToScene(200), secondIsOver);
    std::unique_ptr<QWidget> widget(plugins->createWidget(200, nullptr, true));
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), QStringLiteral("TestWidget200"));
}

void tst_PluginManager::refusedFiles_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("writable by the group") << "group";
    QTest::newRow("writable by others") << "others";
    QTest::newRow("a link out of the folder") << "link";
    QTest::newRow("a folder writable by others") << "folder";
}

// A plug-in runs with the runtime's rights: a file others could have
// changed is refused and listed.
void tst_PluginManager::refusedFiles()
{
    QFETCH(QString, how);
    QVERIFY(place(folder(), Files{ { "ok.so", kOver201 } }));
    const QString bad = folder() + QStringLiteral("bad.so");
    if (how == QLatin1String("link")) {
        QVERIFY(place(m_outside.path(), Files{ { "bad.so", kInScene } }));
        QVERIFY(QFile::link(m_outside.filePath(QStringLiteral("bad.so")), bad));
    } else {
        QVERIFY(place(folder(), Files{ { "bad.so", kInScene } }));
        const QFile::Permissions base = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (how == QLatin1String("group"))
            QFile::setPermissions(bad, base | QFile::WriteGroup);
        else if (how == QLatin1String("others"))
            QFile::setPermissions(bad, base | QFile::WriteOther);
        else
            QFile::setPermissions(folder(), base | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::WriteOther);
    }
    PluginManager *plugins = PluginManager::instance();
    if (how == QLatin1String("folder")) {
        QCOMPARE(plugins->classIds(), QList<int>{});
        QCOMPARE(plugins->failedFiles().size(), 2);
    } else {
        QCOMPARE(plugins->classIds(), QList<int>{ 201 });
        QCOMPARE(plugins->failedFiles(), QStringList{ "bad.so" });
    }
    QCOMPARE(HMIMetaInfo::errPluginClassNames(), plugins->failedFiles());
}

void tst_PluginManager::placement_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<bool>("inScene");
    QTest::newRow("no property: in the scene") << kInScene << true;
    QTest::newRow("false: over the screen") << kOver200 << false;
}

// In a running window: a widget in the scene is hosted like a built-in
// one; one over the screen is a child of the main container, shown with
// its screen and hidden when another screen shows.
void tst_PluginManager::placement()
{
    QFETCH(QString, plugin);
    QFETCH(bool, inScene);
    m_runtimeProject = std::make_unique<RuntimeProject>();
    const QJsonArray screens{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ object(2, 10), object(200, 11) } } },
                              QJsonObject{ { "id", 2 }, { "objects", QJsonArray() } } };
    QJsonObject description = RuntimeProject::withScreens(QJsonArray(), QJsonArray{ 1, 2 });
    description.insert("screens", screens);
    QVERIFY(m_runtimeProject->write(description));
    QVERIFY(place(m_runtimeProject->path() + QStringLiteral("/plugins/custom"), Files{ { "w.so", plugin } }));
    HMIMetaInfo::setProjectPath(m_runtimeProject->path());
    m_window = std::make_unique<MainWindow>(m_runtimeProject->path(), "test", -1, false, true);
    m_window->show();
    QWidget *widget = m_window->findChild<QWidget *>(QStringLiteral("TestWidget200"));
    if (inScene) {
        QVERIFY(m_window->customWidgets().isEmpty());
        QGraphicsItem *item = m_window->itemById(10);
        QVERIFY(item);
        auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item);
        // The loader names a hosted widget after its object id: the label's
        // text tells the plug-in's widget.
        auto *label = proxy ? qobject_cast<QLabel *>(proxy->widget()) : nullptr;
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("plug-in 200"));
        return;
    }
    QCOMPARE(m_window->customWidgets().size(), 1);
    widget = m_window->customWidgets().first();
    QCOMPARE(widget->parentWidget(), m_window->mainContainer());
    QTRY_VERIFY(widget->isVisible());
    m_window->ActivateScreen(QStringLiteral("2"));
    QTRY_VERIFY(!widget->isVisible());
    m_window->ActivateScreen(QStringLiteral("1"));
    QTRY_VERIFY(widget->isVisible());
}

QTEST_MAIN(tst_PluginManager)
#include "tst_PluginManager.moc"
