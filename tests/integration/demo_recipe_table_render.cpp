// The demo's recipe view rendered, never shown, for the end-to-end test to set
// beside what the panel shows: the view as the "Recipe view" screen lays it
// out (600 x 380, all buttons, the list dialog, its font), the application
// styled as the runtime program styles it, the project's texts in its start
// language, a recipe and one of its data records picked, and its entry table
// drawn by QWidget::render.
//
//   demo_recipe_table_render <project folder> <runtime.db> <language> <recipe id> <record name> <out.png>
//
// Prints "table x y width height": where the table lies inside the view.
#include "CustomComboBox.h"
#include "HMIMetaInfo.h"
#include "HMIStyle.h"
#include "ProjectSettings.h"
#include "QSSComboBox.h"
#include "RecipeManager.h"
#include "RecipeTable.h"
#include "RecipeView.h"

#include <QApplication>
#include <QBitArray>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QResource>
#include <QSqlDatabase>
#include <QTranslator>

#include <cstdio>

namespace {

// The runtime program's application font.
QFont runtimeFont()
{
    QFont font(QStringLiteral("Droid Sans Fallback"));
    font.setFamily(QFontInfo(font).family());
    font.setPixelSize(16);
    return font;
}

// The project's version from its settings, as the runtime takes it: the
// names of array elements depend on it.
void takeProjectVersion()
{
    QFile file(QStringLiteral(":/0.sr"));
    ProjectSettings project;
    if (!file.open(QIODevice::ReadOnly) || !ProjectSettingsFile::read(file.readAll(), &project))
        return;
    for (const auto &entry : qAsConst(project.settings)) {
        if (entry.first == QLatin1String("NewVersion"))
            HMIMetaInfo::setProjectVersion(ShortVersionInfo::fromVariant(entry.second));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // On the platform the runtime runs on (its fonts and metrics), else offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <project folder> <runtime.db> <language> <recipe id> <record name> <out.png>\n",
                     argv[0]);
        return 2;
    }
    const QString project = QString::fromLocal8Bit(argv[1]);
    // The element names are the project's texts, in its catalogue.
    QTranslator texts;
    if (!QResource::registerResource(project + QStringLiteral("/runtime.bin"))
        || !texts.load(QStringLiteral(":/images/%1.qm").arg(QString::fromLocal8Bit(argv[3])))) {
        std::fprintf(stderr, "no texts for %s in %s\n", argv[3], argv[1]);
        return 1;
    }
    QCoreApplication::installTranslator(&texts);
    takeProjectVersion();
    app.setStyle(new HMIStyle(false));
    app.setFont(runtimeFont());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[2]));
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    QObject owner;
    RecipeManager::loadRecipes(&owner);

    RecipeView view;
    view.setFont(runtimeFont());
    view.setButtonStatus(QBitArray(RecipeView::ButtonCount, true));
    view.setDropDownMode(false);
    // Shown, then sized: the order in which a screen hosts it. Never on the
    // display: it would cover the panel.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    view.resize(600, 380);
    QApplication::processEvents();
    const int recipe = view.recipeSelector()->findData(QString::fromLocal8Bit(argv[4]).toInt(), Qt::UserRole);
    if (recipe < 0) {
        std::fprintf(stderr, "no recipe %s\n", argv[4]);
        return 1;
    }
    view.recipeSelector()->setCurrentIndex(recipe);
    view.slot_recipeChanged(recipe);
    const int record = view.dataRecordSelector()->findText(QString::fromUtf8(argv[5]));
    if (record < 0) {
        std::fprintf(stderr, "no data record %s\n", argv[5]);
        return 1;
    }
    view.dataRecordSelector()->setCurrentIndex(record);
    view.slot_dataRecordChanged(record);
    QApplication::processEvents();

    RecipeTable *table = view.table();
    QImage image(table->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    table->render(&image);
    if (!image.save(QString::fromLocal8Bit(argv[6]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[6]);
        return 1;
    }
    const QRect at(table->mapTo(&view, QPoint(0, 0)), table->size());
    std::printf("table %d %d %d %d\n", at.x(), at.y(), at.width(), at.height());
    return 0;
}
