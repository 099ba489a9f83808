// List popup: a builder-made screen holding one symbolic list field of 200
// entries (texts from the project's language file); a tap on the field (press
// and release on the main view) timed to the first paint of its drop-down
// list. Beside it a plain QComboBox of the same texts, timed from showPopup()
// to the first paint of its list. Two figures: the first opening (the panel's
// first tap after its screen shows; a combo box never opened before, after an
// untimed combo box of other texts has warmed Qt's own first-use costs) and
// the warm median of 30 alternating openings, each closed again untimed.
// Offscreen platform; every warm turn is printed with the load average.
// Goal: warm median at most 1.5x the combo box's, first at most 2x.
//
//   bench_list_popup [turns]
#include "BenchFigures.h"
#include "BenchPanel.h"
#include "ComboBoxListView.h"
#include "LoadAverage.h"
#include "MainWindow.h"
#include "ProjectJson.h"
#include "ScreenView.h"
#include "SymbolicIOField.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using ProjectJson::pair;
using ProjectJson::typed;

constexpr int Entries = 200;
constexpr int StepTag = 1;
constexpr int TextList = 10;
constexpr int FieldId = 1000;
const QRect FieldPlace(100, 40, 200, 40);

QString entryText(int i)
{
    return QStringLiteral("Entry %1 of the list").arg(i, 3, 10, QLatin1Char('0'));
}

QJsonObject description()
{
    QJsonArray entries;
    QJsonObject english;
    for (int i = 0; i < Entries; ++i) {
        const QString key = QStringLiteral("L%1_%2").arg(TextList).arg(i);
        entries.append(QJsonObject{ { "low", i }, { "high", i }, { "text", key } });
        english.insert(key, entryText(i));
    }
    const QJsonArray field{
        pair("pos", typed("point", QJsonArray{ FieldPlace.x(), FieldPlace.y() })),
        pair("geometry", typed("rect", QJsonArray{ 0, 0, FieldPlace.width(), FieldPlace.height() })),
        pair("font", typed("font", QJsonObject{ { "family", "Droid Sans Fallback" }, { "pixelSize", 20 } })),
        pair("backgroundColor", typed("color", "#ffffff")),
        pair("textListId", TextList),
        pair("tagId", StepTag),
        pair("maxVisibleItems", 10),
    };
    const QJsonArray tags{ QJsonObject{ { "id", StepTag }, { "name", "Step" }, { "type", "uint16" }, { "connection", 0 },
                                        { "address", "1#1000#-1" } } };
    return QJsonObject{
        { "tags", QJsonObject{ { "records", tags } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ pair("DeviceType", 1), pair("StartLanguage", "English") } },
                                  { "languageCodes", QJsonObject{ { "English", "en_US" } } },
                                  { "textLists", QJsonArray{ QJsonObject{ { "id", TextList }, { "kind", 2 },
                                                                          { "entries", entries } } } } } },
        { "texts", QJsonObject{ { "English", english } } },
        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ QJsonObject{
                                                                              { "classId", 19 }, { "id", FieldId },
                                                                              { "props", field } } } } } } },
    };
}

// Ends a timed step at the first paint of a list: its own widget or its
// viewport, whichever Qt paints first.
class ListPaintWatch : public QObject
{
public:
    static constexpr qint64 kLimitMs = 10000;

    bool wait(QWidget *list)
    {
        m_list = list;
        m_painted = false;
        QElapsedTimer waited;
        waited.start();
        while (!m_painted && waited.elapsed() < kLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return m_painted;
    }

    // For a list that only exists once the step runs.
    bool wait(const std::function<QWidget *()> &list)
    {
        m_find = list;
        const bool painted = wait(static_cast<QWidget *>(nullptr));
        m_find = nullptr;
        return painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        QWidget *list = m_list ? m_list : (m_find ? m_find() : nullptr);
        if (list && (watched == list || watched->parent() == list))
            m_painted = true;
        return false;
    }

private:
    QWidget *m_list = nullptr;
    std::function<QWidget *()> m_find;
    bool m_painted = false;
};

using BenchFigures::median;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    BenchPanel hmi;
    if (!hmi.open(description()))
        return 1;
    MainWindow *window = hmi.window();
    window->show();
    QTest::qWait(500);
    auto *field = dynamic_cast<SymbolicIOField *>(window->itemById(FieldId));
    if (!field || field->count() != Entries || field->entries().value(1) != entryText(1)) {
        std::fprintf(stderr, "no list field of %d translated entries on the screen\n", Entries);
        return 1;
    }
    QWidget *viewport = window->mainView()->viewport();
    const QPoint tapAt = window->mainView()->mapFromScene(field->mapToScene(field->geometry().center()));

    QStringList texts;
    for (int i = 0; i < Entries; ++i)
        texts << entryText(i);
    QWidget bareWindow;
    bareWindow.resize(800, 480);
    auto *combo = new QComboBox(&bareWindow);
    combo->setGeometry(FieldPlace);
    combo->setMaxVisibleItems(10);
    combo->addItems(texts);
    {
        // Qt's own first popup (fonts, popup frame) warmed on other texts
        QComboBox warm(&bareWindow);
        warm.addItems({ QStringLiteral("a"), QStringLiteral("b") });
        bareWindow.show();
        QTest::qWait(100);
        warm.showPopup();
        QTest::qWait(100);
        warm.hidePopup();
    }
    bareWindow.hide();

    ListPaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer timer;
    auto panelTap = [&] {
        timer.start();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, tapAt);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, tapAt);
        const bool painted = watch.wait([] { return static_cast<QWidget *>(SymbolicIOField::sharedList()); });
        const double ms = timer.nsecsElapsed() / 1e6;
        if (ComboBoxListView *list = SymbolicIOField::sharedList())
            list->hide();
        QTest::qWait(20);
        return painted ? ms : -1.0;
    };
    auto barePopup = [&] {
        window->hide();
        bareWindow.show();
        QTest::qWait(20);
        timer.start();
        combo->showPopup();
        const bool painted = watch.wait(combo->view());
        const double ms = timer.nsecsElapsed() / 1e6;
        combo->hidePopup();
        bareWindow.hide();
        window->show();
        QTest::qWait(20);
        return painted ? ms : -1.0;
    };

    const double panelFirst = panelTap();
    const double bareFirst = barePopup();
    if (panelFirst < 0 || bareFirst < 0) {
        std::fprintf(stderr, "a list was not painted (panel %.1f ms, combo box %.1f ms)\n", panelFirst, bareFirst);
        return 1;
    }
    std::printf("list popup, %d entries: first opening: panel %.2f ms, combo box %.2f ms, ratio %.2f\n", Entries,
                panelFirst, bareFirst, panelFirst / bareFirst);
    std::vector<double> panel, bare, ratios;
    for (int turn = 0; turn < turns; ++turn) {
        double p = 0, b = 0;
        if (turn % 2 == 0) {
            p = panelTap();
            b = barePopup();
        } else {
            b = barePopup();
            p = panelTap();
        }
        if (p < 0 || b < 0) {
            std::fprintf(stderr, "turn %d: a list was not painted\n", turn + 1);
            return 1;
        }
        panel.push_back(p);
        bare.push_back(b);
        ratios.push_back(p / b);
        std::printf("  turn %d (load average %.2f): panel %.2f ms, combo box %.2f ms, ratio %.2f\n", turn + 1,
                    loadAverageNow(), p, b, ratios.back());
    }
    const double warmRatio = median(ratios);
    const double firstRatio = panelFirst / bareFirst;
    std::printf("warm medians of %d alternating turns: panel %.2f ms, combo box %.2f ms; median ratio %.2f\n", turns,
                median(panel), median(bare), warmRatio);
    printLoadAverage();
    const bool met = warmRatio <= 1.5 && firstRatio <= 2.0;
    std::printf("goal: warm %.2f <= 1.5x, first %.2f <= 2x the combo box: %s\n", warmRatio, firstRatio,
                met ? "met" : "missed");
    SymbolicIOField::releaseSharedObjects();
    hmi.close();
    return 0;
}
