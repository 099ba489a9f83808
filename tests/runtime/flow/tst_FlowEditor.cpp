/*
 * Checks the flow editor from both ends: what mouse presses do to the step tree, and where the
 * diagram draws steps, connectors and markers. The editing tests tap a picture button to take a
 * tool, press at a scene point and compare the resulting tree as text. The layout tests load a
 * tree from XML into a DiagramView of their own and read item positions back from its scene. The
 * main line runs at scene x 2003, and a step picture is 48 wide and 36 high.
 */
#include "ArrowItem.h"
#include "DiagramView.h"
#include "FlowFixture.h"
#include "FlowView.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

using Positions = QMap<QString, QPointF>;
// The alias keeps the comma of the map type out of the macro's single argument; the declaration
// lets layout_data() use the type as a column.
Q_DECLARE_METATYPE(Positions)

// The flow editor as the operator meets it (presses at known scene points,
// taps on its picture buttons) and the layout of its diagram.
class tst_FlowEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStepAppends();
    void placement_data();
    void placement();
    void eleventhLaneRefused_data();
    void eleventhLaneRefused();
    void deleteTakesTheBlock_data();
    void deleteTakesTheBlock();
    void indexEntry_data();
    void indexEntry();
    void secondTapUnchecks();
    void pressWithoutToolSelects();
    void otherButtonsAreIgnored();
    void columnMode();
    void emptyListGivesNoButtons();

    void emptyDiagram();
    void layout_data();
    void layout();
    void lanesRenumbered_data();
    void lanesRenumbered();
    void resizeKeepsTheSteps();
    void arrowHeadsPixelExact();

private:
    DiagramView *diagram() const { return m_view->diagram(); }
    void tap(int pictureId);
    void press(const QPointF &scenePoint, Qt::MouseButton button = Qt::LeftButton);
    void place(int pictureId, const QPointF &scenePoint);
    ActionItem *step(const QString &actionId) const;
    QPointF centre(const QString &actionId) const;
    void buildBase();
    // Gives null when the window is not shown or the temporary file cannot be opened, so callers
    // check it first. An empty tree loads no file and leaves the diagram as constructed.
    std::unique_ptr<DiagramView> bareDiagram(const QString &tree, const QSize &size = QSize(800, 400));
    static QList<QGraphicsLineItem *> lines(const QGraphicsScene *scene, bool arrows);

    // Declared before the view and so destroyed after it: the project folder with the pictures
    // outlasts the widget that shows them.
    FlowFixture m_fixture;
    std::unique_ptr<FlowView> m_view;
};

void tst_FlowEditor::initTestCase()
{
    QVERIFY(m_fixture.setUp());
}

// QtTest runs this before each test function and each data row, so no step, tool or selection
// carries over.
void tst_FlowEditor::init()
{
    m_view.reset(new FlowView);
    m_view->setGraphListId(FlowFixture::ListId);
    m_view->resize(800, 460);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_FlowEditor::cleanup()
{
    m_view.reset();
}

void tst_FlowEditor::tap(int pictureId)
{
    QAbstractButton *button = m_view->pictureButtons()->button(pictureId);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void tst_FlowEditor::press(const QPointF &scenePoint, Qt::MouseButton button)
{
    QTest::mouseClick(diagram()->viewport(), button, {}, diagram()->mapFromScene(scenePoint));
}

// Counts on the diagram letting go of the tool after a placement, as firstStepAppends() checks.
// With the tool still held, placing the same picture twice would uncheck it on the second tap.
void tst_FlowEditor::place(int pictureId, const QPointF &scenePoint)
{
    tap(pictureId);
    press(scenePoint);
}

ActionItem *tst_FlowEditor::step(const QString &actionId) const
{
    // The scene also holds markers and lines, hence the cast. The first match is returned, so the
    // action id a test looks up has to be unique in its tree.
    const QList<QGraphicsItem *> items = diagram()->diagramScene()->items();
    for (QGraphicsItem *item : items) {
        auto *found = dynamic_cast<ActionItem *>(item);
        if (found && found->actionId() == actionId)
            return found;
    }
    return nullptr;
}

// Half of 48 x 36 is added to the top left corner. Ask again after a placement, since a new layout
// can move the step; a missing step gives the point (0, 0).
QPointF tst_FlowEditor::centre(const QString &actionId) const
{
    const ActionItem *found = step(actionId);
    return found ? found->scenePos() + QPointF(24, 18) : QPointF();
}

// 3 with the lanes 5 (left) and 6 (right), then 4.
void tst_FlowEditor::buildBase()
{
    place(3, QPointF(2003, 300));
    place(4, QPointF(2003, 300));
    // 40 from the centre is past the half width of 24, so the press falls beside the picture and
    // opens a lane instead of counting as over the step.
    place(5, centre("3") - QPointF(40, 0));
    place(6, centre("3") + QPointF(40, 0));
    QCOMPARE(FlowFixture::describe(diagram()->rootList()), QStringLiteral("3(5@0 6@1) 4"));
}

void tst_FlowEditor::firstStepAppends()
{
    tap(3);
    QVERIFY(m_view->pictureButtons()->button(3)->isChecked());
    QCOMPARE(diagram()->toolId(), 3);
    press(QPointF(2500, 900));
    QCOMPARE(FlowFixture::describe(diagram()->rootList()), QStringLiteral("3"));
    const ActionItem *first = step("3");
    QCOMPARE(first->indexId(), QStringLiteral("01"));
    QCOMPARE(first->left(), 0);
    QVERIFY(first->isSelected());
    QCOMPARE(m_view->indexField()->text(), QStringLiteral("01"));
    QVERIFY(!m_view->pictureButtons()->button(3)->isChecked());
    QCOMPARE(diagram()->toolId(), -1);
    // Its picture is the list's, 48 x 36.
    QCOMPARE(first->picture().size(), QSize(48, 36));
    QCOMPARE(first->picture().toImage().pixelColor(24, 18).rgba(), FlowFixture::colour(3).rgba());
}

void tst_FlowEditor::placement_data()
{
    QTest::addColumn<QPointF>("offset");   // from the centre of `target`
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("tree");

    // The new step takes lane 0, so 5 moves from lane 0 to 1 and 6 from 1 to 2.
    QTest::newRow("left of a step: lane 0, the others move") << QPointF(-40, 0) << "3" << "3(7@0 5@1 6@2) 4";
    QTest::newRow("right of a step: a new last lane") << QPointF(40, 0) << "3" << "3(5@0 6@1 7@2) 4";
    QTest::newRow("over, above the centre: before") << QPointF(0, -8) << "5" << "3(7@0 5@0 6@1) 4";
    QTest::newRow("over, at the centre: after") << QPointF(0, 0) << "5" << "3(5@0 7@0 6@1) 4";
    QTest::newRow("over, below the centre: after") << QPointF(5, 12) << "6" << "3(5@0 6@1 7@1) 4";
    QTest::newRow("over a main step: after it") << QPointF(0, 10) << "3" << "3(5@0 6@1) 7 4";
    // 6 is centred at x 2051, so the press lands at 2011, left of it but clear of 5, which ends at
    // 1979. The new step opens a block under 6, and the lanes of 3 stay as they are.
    QTest::newRow("left of a lane step: its own lane") << QPointF(-40, 0) << "6" << "3(5@0 6@1(7@0)) 4";
}

void tst_FlowEditor::placement()
{
    QFETCH(QPointF, offset);
    QFETCH(QString, target);
    QFETCH(QString, tree);
    buildBase();
    place(7, centre(target) + offset);
    QCOMPARE(FlowFixture::describe(diagram()->rootList()), tree);
    QCOMPARE(step("7")->indexId(), QStringLiteral("01"));
    QVERIFY(step("7")->isSelected());
}

void tst_FlowEditor::eleventhLaneRefused_data()
{
    QTest::addColumn<bool>("deeper");
    QTest::addColumn<QString>("tree");
    QTest::newRow("under a main step: dropped") << false << "3(" + QString("4@0 4@1 4@2 4@3 4@4 4@5 4@6 4@7 4@8 4@9") + ")";
    QTest::newRow("deeper: appended to the main line")
        << true << "3(5@0(4@0 4@1 4@2 4@3 4@4 4@5 4@6 4@7 4@8 4@9)) 6";
}

// Fills one step's block up to the limit, then presses once more at its right side with another
// picture. What happens to that step depends on the depth: below a main step it is dropped, below
// a lane step it goes to the end of the main line.
void tst_FlowEditor::eleventhLaneRefused()
{
    QFETCH(bool, deeper);
    QFETCH(QString, tree);
    place(3, QPointF(2003, 300));
    const QString parent = deeper ? QStringLiteral("5") : QStringLiteral("3");
    if (deeper)
        place(5, centre("3") + QPointF(40, 0));
    for (int lane = 0; lane < DiagramView::MaxLanes; ++lane)
        place(4, centre(parent) + QPointF(40, 0));
    place(6, centre(parent) + QPointF(40, 0));
    QCOMPARE(FlowFixture::describe(diagram()->rootList()), tree);
    int steps = 0;
    const QList<QGraphicsItem *> items = diagram()->diagramScene()->items();
    for (QGraphicsItem *item : items)
        steps += dynamic_cast<ActionItem *>(item) ? 1 : 0;
    // Counted in the scene, not in the tree, so that a refused step left behind as a stray item
    // would show: 3 and ten 4s make 11; with 5 and the appended 6 it is 13.
    QCOMPARE(steps, deeper ? 13 : 11);
}

void tst_FlowEditor::deleteTakesTheBlock_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("tree");
    QTest::newRow("a step with a block") << QStringList{ "3" } << "4";
    QTest::newRow("the step and a step of its block") << QStringList{ "6", "3" } << "4";
    // Without 5 the remaining lane is numbered anew, so 6 goes from lane 1 to 0.
    QTest::newRow("a lane step") << QStringList{ "5" } << "3(6@0) 4";
    QTest::newRow("nothing") << QStringList{} << "3(5@0 6@1) 4";
}

void tst_FlowEditor::deleteTakesTheBlock()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, tree);
    buildBase();
    // buildBase() leaves the step placed last selected; without this the row with nothing selected
    // would delete 6.
    diagram()->diagramScene()->clearSelection();
    for (const QString &id : selected)
        step(id)->setSelected(true);
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("delete"), Qt::LeftButton);
    QCOMPARE(FlowFixture::describe(diagram()->rootList()), tree);
    for (const QString &id : selected)
        QVERIFY(!step(id));
}

void tst_FlowEditor::indexEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("indexId");
    QTest::newRow("7") << "7" << "7";
    QTest::newRow("12") << "12" << "12";
    QTest::newRow("empty sets nothing") << "" << "01";
}

void tst_FlowEditor::indexEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, indexId);
    buildBase();
    press(centre("4"));
    QVERIFY(step("4")->isSelected());
    QSSLineEdit *field = m_view->indexField();
    // Selecting the step has put its index 01 into the field, and keyClicks() would add to it.
    field->clear();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(step("4")->indexId(), indexId);
    QCOMPARE(step("3")->indexId(), QStringLiteral("01"));
}

void tst_FlowEditor::secondTapUnchecks()
{
    tap(3);
    tap(4);
    QVERIFY(!m_view->pictureButtons()->button(3)->isChecked());
    QCOMPARE(diagram()->toolId(), 4);
    tap(4);
    QVERIFY(!m_view->pictureButtons()->button(4)->isChecked());
    QCOMPARE(diagram()->toolId(), -1);
    press(QPointF(2003, 300));
    QVERIFY(diagram()->rootList().isEmpty());
}

void tst_FlowEditor::pressWithoutToolSelects()
{
    buildBase();
    // 00 and 09 are values that no step holds. The first must give way to the index of the step
    // pressed; the second must stay, since a press on empty ground deselects without touching the
    // field.
    m_view->indexField()->setText("00");
    press(centre("5"));
    QVERIFY(step("5")->isSelected());
    QCOMPARE(m_view->indexField()->text(), QStringLiteral("01"));
    m_view->indexField()->setText("09");
    press(QPointF(1500, 300));
    QVERIFY(diagram()->diagramScene()->selectedItems().isEmpty());
    QCOMPARE(m_view->indexField()->text(), QStringLiteral("09"));
    QCOMPARE(FlowFixture::describe(diagram()->rootList()), QStringLiteral("3(5@0 6@1) 4"));
}

void tst_FlowEditor::otherButtonsAreIgnored()
{
    place(3, QPointF(2003, 300));
    QVERIFY(step("3")->isSelected());
    // Choosing a tool clears the selection.
    tap(4);
    QVERIFY(!step("3")->isSelected());
    // Selected again by hand, so that a right press which cleared the selection would be noticed.
    step("3")->setSelected(true);
    // With the left button this point, 10 below the centre, would place 4 after 3.
    press(centre("3") + QPointF(0, 10), Qt::RightButton);
    QCOMPARE(FlowFixture::describe(diagram()->rootList()), QStringLiteral("3"));
    QCOMPARE(diagram()->toolId(), 4);
    QVERIFY(m_view->pictureButtons()->button(4)->isChecked());
    QVERIFY(step("3")->isSelected());
}

void tst_FlowEditor::columnMode()
{
    FlowView view;
    view.setIsHorizonal(false);
    view.setGraphListId(FlowFixture::ListId);
    view.resize(800, 460);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QList<QAbstractButton *> buttons = view.pictureButtons()->buttons();
    // One button for each id of the fixture's list, 3 to 7. They form a column left of the
    // diagram, without overlap.
    QCOMPARE(buttons.size(), 5);
    const QRect diagramRect = view.diagram()->geometry();
    for (int i = 0; i < buttons.size(); ++i) {
        const QRect r = buttons.at(i)->geometry();
        QCOMPARE(r.size(), QSize(32, 32));
        QVERIFY(r.right() < diagramRect.left());
        if (i > 0)
            QVERIFY(r.top() > buttons.at(i - 1)->geometry().bottom());
    }
    // The toolbar keeps its tools above.
    QVERIFY(view.findChild<QSSPushButton *>("new")->geometry().bottom() < diagramRect.top());
}

void tst_FlowEditor::emptyListGivesNoButtons()
{
    FlowView view;
    view.setGraphListId(4711);
    QVERIFY(view.pictureButtons()->buttons().isEmpty());
    QCOMPARE(view.pictureName(3), QString());
}

// ---- layout ---------------------------------------------------------------------------------

std::unique_ptr<DiagramView> tst_FlowEditor::bareDiagram(const QString &tree, const QSize &size)
{
    std::unique_ptr<DiagramView> view(new DiagramView(nullptr));
    view->resize(size);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    if (!tree.isEmpty()) {
        QTemporaryFile file;
        if (!file.open())
            return nullptr;
        file.write(FlowFixture::xmlOf(tree));
        file.close();
        view->openFile(file.fileName());
    }
    return view;
}

QList<QGraphicsLineItem *> tst_FlowEditor::lines(const QGraphicsScene *scene, bool arrows)
{
    QList<QGraphicsLineItem *> found;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        if (item->type() != QGraphicsLineItem::Type)
            continue;
        if (bool(dynamic_cast<ArrowItem *>(item)) == arrows)
            found.append(static_cast<QGraphicsLineItem *>(item));
    }
    return found;
}

void tst_FlowEditor::emptyDiagram()
{
    const std::unique_ptr<DiagramView> view = bareDiagram(QString());
    QVERIFY(view);
    QCOMPARE(view->startMarker()->rect(), QRectF(2000, 5, 6, 3));
    // The end marker sits two scroll bar heights above the bottom of the view, but not higher than
    // 56. With a bar 14 high that is 400 - 28 = 372.
    const qreal floor = qMax<qreal>(56, 400 - 2 * view->horizontalScrollBar()->height());
    QCOMPARE(view->endMarker()->rect(), QRectF(2000, floor, 6, 3));
    const QList<QGraphicsLineItem *> arrows = lines(view->diagramScene(), true);
    QCOMPARE(arrows.size(), 1);
    // 2003 is the middle of the 6 wide markers and 8 the lower edge of the start marker, 5 + 3.
    // The line runs from the end marker up to the start.
    QCOMPARE(arrows.first()->line(), QLineF(QPointF(2003, floor), QPointF(2003, 8)));
    QVERIFY(lines(view->diagramScene(), false).isEmpty());
    // Scrolled to the top centre.
    QCOMPARE(view->horizontalScrollBar()->value(), 2000 - 400);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
}

// The expected positions are top left corners. The main column is centred at 2003, so x is 2003 -
// 24 = 1979. The first step covers y 56 to 92, and 48 below it the next row starts at 140. Lanes
// are 96 apart and centred as a group: two lie at 1955 and 2051. They end at 176, the line that
// joins them runs at 200, and the next main step starts at 248.
void tst_FlowEditor::layout_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<Positions>("positions");
    QTest::addColumn<QLineF>("line");   // a connector (line or arrow) that must be there

    QTest::newRow("two main steps") << "3 4" << Positions{ { "3", { 1979, 56 } }, { "4", { 1979, 140 } } }
                                    << QLineF(QPointF(2003, 140), QPointF(2003, 92));
    QTest::newRow("two lanes under the first")
        << "3(5@0 6@1) 4"
        << Positions{ { "3", { 1979, 56 } }, { "5", { 1931, 140 } }, { "6", { 2027, 140 } }, { "4", { 1979, 248 } } }
        << QLineF(QPointF(2051, 200), QPointF(2003, 200));
    QTest::newRow("three lanes centred")
        << "3(5@0 6@1 7@2)"
        << Positions{ { "5", { 1907 - 24, 140 } }, { "6", { 2003 - 24, 140 } }, { "7", { 2099 - 24, 140 } } }
        << QLineF(QPointF(1907, 200), QPointF(2003, 200));
    // A single lane is drawn as the left one of two, centred at 1955, because the main line itself
    // runs straight down at 2003, from the branch at 116 to the join at 200.
    QTest::newRow("one lane beside a straight main line")
        << "3(5@0) 4" << Positions{ { "5", { 1955 - 24, 140 } }, { "4", { 1979, 248 } } }
        << QLineF(QPointF(2003, 116), QPointF(2003, 200));
}

void tst_FlowEditor::layout()
{
    QFETCH(QString, tree);
    QFETCH(Positions, positions);
    QFETCH(QLineF, line);
    const std::unique_ptr<DiagramView> view = bareDiagram(tree);
    QVERIFY(view);
    QCOMPARE(FlowFixture::describe(view->rootList()), tree);
    QMap<QString, QPointF> found;
    const QList<QGraphicsItem *> items = view->diagramScene()->items();
    for (QGraphicsItem *item : items) {
        if (auto *step = dynamic_cast<ActionItem *>(item))
            found.insert(step->actionId(), step->pos());
    }
    // An absent step yields (0, 0), which matches no expected position, so a lost step fails here
    // too.
    for (auto it = positions.cbegin(); it != positions.cend(); ++it)
        QCOMPARE(found.value(it.key()), it.value());
    bool seen = false;
    for (const QGraphicsLineItem *connector : lines(view->diagramScene(), false) + lines(view->diagramScene(), true))
        seen = seen || connector->line() == line;
    QVERIFY2(seen, "connector missing");
}

void tst_FlowEditor::lanesRenumbered_data()
{
    QTest::addColumn<QList<int>>("lanes");
    QTest::addColumn<QList<int>>("renumbered");
    QTest::addColumn<QStringList>("former");
    QTest::newRow("0, 2 become 0, 1") << QList<int>{ 0, 2, 0 } << QList<int>{ 0, 1, 0 } << QStringList{ "0", "2" };
    QTest::newRow("-2, -1, 0 stay three lanes") << QList<int>{ -2, -1, 0 } << QList<int>{ 0, 1, 2 }
                                                 << QStringList{ "-2", "-1", "0" };
    // Lanes are ranked as numbers; sorted as text, 10 would come before 9.
    QTest::newRow("10 after 9") << QList<int>{ 10, 9 } << QList<int>{ 1, 0 } << QStringList{ "9", "10" };
    QTest::newRow("none") << QList<int>{} << QList<int>{} << QStringList{};
}

void tst_FlowEditor::lanesRenumbered()
{
    QFETCH(QList<int>, lanes);
    QFETCH(QList<int>, renumbered);
    QFETCH(QStringList, former);
    QList<DiagramNode *> list;
    for (int lane : lanes)
        list.append(new DiagramNode{ new ActionItem(QStringLiteral("3"), QString(), lane), nullptr, {} });
    // The lanes change inside the given nodes, while the return value lists the distinct former
    // lanes in ascending order: 0, 2, 0 becomes 0, 1, 0 and returns 0 and 2.
    QCOMPARE(diagram()->normalizeLanes(list), former);
    QList<int> now;
    for (const DiagramNode *node : list)
        now.append(node->step->left());
    QCOMPARE(now, renumbered);
    for (DiagramNode *node : list) {
        delete node->step;
        delete node;
    }
    // A file's lanes 0 and 2 are laid out as 0 and 1.
    const std::unique_ptr<DiagramView> view = bareDiagram("3(5@0 6@2)");
    QVERIFY(view);
    QCOMPARE(FlowFixture::describe(view->rootList()), QStringLiteral("3(5@0 6@1)"));
}

void tst_FlowEditor::resizeKeepsTheSteps()
{
    const std::unique_ptr<DiagramView> view = bareDiagram("3(5@0 6@1) 4");
    QVERIFY(view);
    const QRectF endBefore = view->endMarker()->rect();
    view->resize(700, 520);
    QTRY_COMPARE(view->size(), QSize(700, 520));
    QCOMPARE(FlowFixture::describe(view->rootList()), QStringLiteral("3(5@0 6@1) 4"));
    QCOMPARE(view->rootList().at(1)->step->pos(), QPointF(1979, 248));
    // The end marker follows the new height, as no step reaches that far down: step 4 ends at 248
    // + 36 = 284.
    QCOMPARE(view->endMarker()->rect().y(), 520.0 - 2 * view->horizontalScrollBar()->height());
    QVERIFY(view->endMarker()->rect() != endBefore);
}

void tst_FlowEditor::arrowHeadsPixelExact()
{
    const std::unique_ptr<DiagramView> view = bareDiagram("3");
    QVERIFY(view);
    // The arrow above the step ends at its top middle (2003, 56).
    QImage image(21, 12, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Source and target have the same size, so one scene unit is one pixel: scene x 2003
        // becomes image column 10 and scene y 52 becomes row 6.
        view->diagramScene()->render(&painter, QRectF(0, 0, 21, 12), QRectF(1993, 46, 21, 12));
    }
    auto black = [&](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); };
    // Head rows 52..55 (image rows 6..9) narrowing to the tip at column 2003 (image 10).
    for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 21; ++x) {
            // Row 0 of the head covers columns 7 to 13, and each row below loses one at both ends,
            // until row 3 holds column 10 alone. Pixels beside the head are checked as well.
            const bool inHead = x >= 7 + row && x <= 13 - row;
            QVERIFY2(black(x, 6 + row) == inHead, qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(x)));
        }
    }
    // Above the head only the line.
    for (int x = 0; x < 21; ++x)
        QCOMPARE(black(x, 3), x == 10);
}

QTEST_MAIN(tst_FlowEditor)
#include "tst_FlowEditor.moc"
