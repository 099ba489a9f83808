// The pictures of the runtime and the supervisor: each one every screen names
// is in its own program's resources, drawn, and big enough for its largest
// use; the widgets that show them show them.

#include "AlarmView.h"
#include "ButtonItem.h"
#include "CalendarLineEdit.h"
#include "DlgLoader.h"
#include "HMIMetaInfo.h"
#include "ImageCompare.h"
#include "MainPanel.h"
#include "OperationRecordView.h"
#include "PanelRootDir.h"
#include "RuntimePictures.h"
#include "ScrollBar.h"
#include "SettingsPages.h"
#include "SupervisorPictures.h"
#include "TimerItem.h"
#include "UserView.h"
#include "moveElement.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QGraphicsScene>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QButtonGroup>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

namespace {

// Travels through the test table as an int: picturesAreDrawn_data() casts it for the column and
// picturesAreDrawn() casts it back.
enum class Program { Runtime, Supervisor };

// One picture and the least size it must have. Larger pictures pass, so the numbers are lower
// bounds and not exact sizes.
struct Use
{
    // Base name only: picturesAreDrawn() puts ":/images/" before it and ".png" after it. It also
    // names the test row.
    const char *name;
    // Pixels, rounded to whole numbers: a 72 wide menu picture scaled by 1.28 is 92.16 wide and is
    // entered as 92.
    int width;
    int height;
};

// The largest size each picture is shown at.
constexpr Use kRuntimeUses[] = {
    { "item_system", 32, 32 },      { "item_timer", 32, 32 },       { "item_up", 80, 40 },
    { "item_down", 80, 40 },        { "item_left", 80, 40 },        { "item_right", 80, 40 },
    { "item_up1", 32, 32 },         { "item_down1", 32, 32 },       { "item_page_up", 32, 32 },
    { "item_page_down", 32, 32 },   { "item_page_left", 80, 40 },   { "item_page_right", 80, 40 },
    { "item_pre_page", 32, 32 },    { "item_next_page", 32, 32 },   { "item_search", 50, 40 },
    { "item_find", 32, 32 },        { "item_help", 48, 32 },        { "item_print", 48, 32 },
    { "item_confirm", 48, 32 },     { "item_from_plc", 48, 32 },    { "item_to_plc", 32, 32 },
    { "item_update", 32, 32 },      { "item_new", 32, 32 },         { "item_save", 32, 32 },
    { "item_save_as", 32, 32 },     { "item_delete", 32, 32 },      { "item_rename", 32, 32 },
    { "item_synchronize", 32, 32 }, { "item_undo", 32, 32 },        { "item_redo", 32, 32 },
    { "item_copy", 32, 32 },        { "item_paste", 32, 32 },       { "item_download", 32, 32 },
    { "item_pause", 80, 40 },       { "item_start_time", 80, 40 },  { "item_lastest", 80, 40 },
    { "item_zoom_in", 80, 40 },     { "item_zoom_out", 80, 40 },    { "item_ruler_left", 80, 40 },
    { "item_ruler_right", 80, 40 }, { "item_plus", 32, 32 },        { "item_minus", 32, 32 },
    { "moveHint", 32, 32 },         { "scrollbar", 16, 16 },        { "qrcode", 64, 64 },
    { "add_line", 32, 32 },         { "delete_line", 32, 32 },      { "icnfun0", 48, 36 },
    { "arrow", 7, 4 },              { "arrow-90", 4, 7 },
};

// The settings menu shows 72 x 72 scaled by the widest screen (1024 / 800).
constexpr Use kSupervisorUses[] = {
    { "datetime", 92, 92 },   { "security", 92, 92 },    { "backlight", 92, 92 },       { "sound", 92, 92 },
    { "download", 92, 92 },   { "restore", 92, 92 },     { "eoh", 92, 92 },             { "language", 92, 92 },
    { "touch", 92, 92 },      { "screensaver", 92, 92 }, { "network", 92, 92 },         { "reboot", 92, 92 },
    { "FlashTools", 92, 92 }, { "wifi", 92, 92 },        { "about_Protocol", 92, 92 },  { "dark", 40, 40 },
    { "bright", 40, 40 },     { "psd", 40, 40 },         { "sig0", 32, 32 },            { "sig1", 32, 32 },
    { "sig2", 32, 32 },       { "sig3", 32, 32 },        { "file_tree_fold", 12, 12 },  { "file_tree_extend", 12, 12 },
    { "logo", 32, 32 },       { "close", 32, 32 },
};

// One pixel with an alpha above 0 is enough, so a faint picture counts as drawn and only a wholly
// transparent one does not. A null image has no rows and gives false.
bool hasOpaquePixel(const QImage &image)
{
    // Gives 32 bits per pixel whatever the file's format, which the cast of each scan line to QRgb
    // needs; a palette image would hold indices there.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                return true;
        }
    }
    return false;
}

// Opaque black pixels per row (or per column) of a head picture.
QList<int> blackRuns(const QImage &image, bool perRow)
{
    // Holds counts and not positions, so a row with a gap counts like one without; the caller
    // checks single pixels for the placing. Any pixel that is neither black and solid nor fully
    // transparent gives an empty list, which no expected list equals.
    QList<int> runs;
    const int outer = perRow ? image.height() : image.width();
    const int inner = perRow ? image.width() : image.height();
    for (int i = 0; i < outer; ++i) {
        int count = 0;
        for (int j = 0; j < inner; ++j) {
            // pixel() takes x before y, so the outer index is y when going by rows and x when
            // going by columns.
            const QRgb pixel = perRow ? image.pixel(j, i) : image.pixel(i, j);
            // qGray() is (11 r + 16 g + 5 b) / 32 rounded down, so a nearly black pixel such as
            // (1, 1, 0) still counts as black. An opaque pixel of another colour ends the count
            // just as a half-covered one does.
            if (qAlpha(pixel) == 255 && qGray(pixel) == 0)
                ++count;
            else if (qAlpha(pixel) != 0)
                return {};   // half-covered: not drawn pixel for pixel
        }
        runs.append(count);
    }
    return runs;
}

// Renders a part of the item's scene and not the item alone: its children are drawn, and so is
// anything else lying in that rectangle. The item must already be in a scene. Source and target
// have the same size, so nothing is scaled.
QImage renderItem(QGraphicsItem *item, const QRectF &sceneRect)
{
    QImage image(sceneRect.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item->scene()->render(&painter, QRectF(QPointF(0, 0), sceneRect.size()), sceneRect);
    return image;
}

// Calls paint() directly, without a scene, so child items and the item's position play no part.
// The item's local origin falls on the image's top left corner.
QImage paintItem(QGraphicsItem *item)
{
    // toSize() rounds to the nearest pixel: bounds of 33.6 x 25.4 give an image of 34 x 25.
    QImage image(item->boundingRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    return image;
}

} // namespace

// Outside the anonymous namespace: the resource macros declare the
// registration functions where they stand.
// Only one program's pictures are registered at a time, as in the programs
// themselves: a picture found through the other's would hide a missing one.
static void usePicturesOf(Program program)
{
    // Removes the other program's set before adding the wanted one, so the two never answer for
    // the same path together.
    if (program == Program::Runtime) {
        Q_CLEANUP_RESOURCE(supervisorpictures);
        initRuntimePictures();
    } else {
        Q_CLEANUP_RESOURCE(runtimepictures);
        initSupervisorPictures();
    }
    // QPixmap keeps pictures loaded by path in this cache. Without the clearing, a path loaded
    // under one program could still be served after its resources are gone.
    QPixmapCache::clear();
}

// Tests resources directly as images and then through the widgets that use them. The tests share
// one scene and one root directory; cleanup() runs after every test row, empties the scene and
// puts the runtime pictures back, so a row that switched to the supervisor's set does not affect
// the next.
class tst_PanelPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void picturesAreDrawn_data();
    void picturesAreDrawn();
    void arrowHeadsPixelForPixel();
    void namesWithoutSuffix();
    void everyNamedPictureExists();
    void iconButtonsShowTheirPictures_data();
    void iconButtonsShowTheirPictures();
    void unavailableMenuEntriesTellWhy();
    void calendarFieldsUnderAnApplicationStyleSheet();
    void drawnAsABarePainterDrawsThePicture_data();
    void drawnAsABarePainterDrawsThePicture();

private:
    // Builds a new subject on each call and returns a null image when the buttons it looks for are
    // not there, so the caller's null check fails instead of comparing nothing.
    QImage grabSubject(const QString &subject, bool iconless);

    // Declared before the scene and therefore destroyed after it: items still in the scene at the
    // end go while the root directory exists.
    std::unique_ptr<PanelRootDir> m_root;
    QGraphicsScene m_scene;
};

void tst_PanelPictures::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    // A failure here keeps the test functions from running at all.
    QVERIFY(m_root->isValid());
    // A dynamic property of the scene. Setting it once is enough, since clear() removes items and
    // leaves properties alone.
    m_scene.setProperty("isVisible", true);
}

void tst_PanelPictures::cleanup()
{
    // The scene owns the items added to it, so this deletes them; no test may keep a pointer to
    // one beyond its own end.
    m_scene.clear();
    usePicturesOf(Program::Runtime);
}

void tst_PanelPictures::picturesAreDrawn_data()
{
    QTest::addColumn<int>("program");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("useSize");
    for (const Use &use : kRuntimeUses)
        QTest::newRow(use.name) << int(Program::Runtime) << QString::fromLatin1(use.name) << QSize(use.width, use.height);
    for (const Use &use : kSupervisorUses) {
        // The prefix only marks the row in the log: "supervisor logo" still looks for
        // ":/images/logo.png". newRow() copies the tag, so the temporary string may go afterwards.
        QTest::newRow(qPrintable(QStringLiteral("supervisor %1").arg(QLatin1String(use.name))))
            << int(Program::Supervisor) << QString::fromLatin1(use.name) << QSize(use.width, use.height);
    }
}

void tst_PanelPictures::picturesAreDrawn()
{
    QFETCH(int, program);
    QFETCH(QString, name);
    QFETCH(QSize, useSize);
    const QString path = QStringLiteral(":/images/%1.png").arg(name);
    // Starts with the wrong program on purpose. For the row "supervisor logo" the runtime's set is
    // registered and the path must not exist; only then is the supervisor's set put in and the
    // picture loaded. A name in both sets would therefore fail, even with identical pictures.
    usePicturesOf(program == int(Program::Runtime) ? Program::Supervisor : Program::Runtime);
    QVERIFY2(!QFile::exists(path), "found among the other program's pictures");
    usePicturesOf(Program(program));
    const QImage image(path);
    // Null stands for a missing file as well as for one that cannot be decoded.
    QVERIFY2(!image.isNull(), qPrintable(path));
    // Both sides must reach the use size, or the picture would be enlarged on screen: "item_up"
    // needs 80 x 40, and 80 x 39 fails.
    QVERIFY2(image.width() >= useSize.width() && image.height() >= useSize.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
    QVERIFY(hasOpaquePixel(image));
}

void tst_PanelPictures::arrowHeadsPixelForPixel()
{
    const QImage down(QStringLiteral(":/images/arrow.png"));
    // Exact here, while the table of uses only asks for at least 7 x 4: a larger head would be
    // scaled and lose its clean steps.
    QCOMPARE(down.size(), QSize(7, 4));
    // Rows from top to bottom, each two pixels shorter than the one above, which makes a head
    // pointing down.
    QCOMPARE(blackRuns(down, true), QList<int>({ 7, 5, 3, 1 }));
    // Each row centred: the tip at the middle of the bottom row.
    QCOMPARE(qAlpha(down.pixel(3, 3)), 255);
    // Row 1 has five pixels, x 1 to 5 when centred, so x 0 must be clear.
    QCOMPARE(qAlpha(down.pixel(0, 1)), 0);
    const QImage left(QStringLiteral(":/images/arrow-90.png"));
    QCOMPARE(left.size(), QSize(4, 7));
    // Columns from left to right: one pixel at the left edge and seven at the right, so this head
    // points left.
    QCOMPARE(blackRuns(left, false), QList<int>({ 1, 3, 5, 7 }));
    QCOMPARE(blackRuns(left, true).at(3), 4);   // the full middle row
    // The tip is at the middle of the left column; the pixel above it, checked next, must be
    // clear.
    QCOMPARE(qAlpha(left.pixel(0, 3)), 255);
    QCOMPARE(qAlpha(left.pixel(0, 2)), 0);
}

void tst_PanelPictures::namesWithoutSuffix()
{
    for (const char *name : { "item_page_left", "item_page_right" }) {
        const QImage bare(QStringLiteral(":/images/%1").arg(QLatin1String(name)));
        // Checked first because QCOMPARE takes two null images as equal, so two missing pictures
        // would pass the comparison below.
        QVERIFY2(!bare.isNull(), name);
        // For a name that does not exist as it stands, Qt's image reader tries the suffixes it
        // supports. The comparison shows that the PNG is what such a name leads to.
        QCOMPARE(bare, QImage(QStringLiteral(":/images/%1.png").arg(QLatin1String(name))));
    }
}

// Every ":/images/<name>.png|svg" the programs' sources name is there.
void tst_PanelPictures::everyNamedPictureExists()
{
    // Stays registered through all three scans, as usePicturesOf() exchanges only the other two
    // sets.
    Q_INIT_RESOURCE(softkeypad);
    const struct
    {
        const char *folder;
        // The set registered while the folder is scanned; the soft keypad's sources are checked
        // against the runtime's pictures together with its own.
        Program program;
    } programs[] = { { "runtime", Program::Runtime },
                     { "autostart", Program::Supervisor },
                     { "softkeypad", Program::Runtime } };
    // Finds only names written out in full with their suffix. ":/images/item_up.png" gives
    // "item_up.png", whereas a pattern such as ":/images/%1.png" is passed over, because the
    // percent sign is not among the allowed characters.
    static const QRegularExpression literal(QStringLiteral(":/images/([A-Za-z0-9_.\\-]+\\.(?:png|svg))"));
    int named = 0;
    // Collected and reported at the end, so one run lists each missing picture with the source
    // file naming it.
    QStringList missing;
    for (const auto &program : programs) {
        usePicturesOf(program.program);
        const QString folder = QStringLiteral(PANEL_PICTURES_SOURCE_DIR "/") + QLatin1String(program.folder);
        QDirIterator files(folder, { QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.css") },
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = literal.globalMatch(text); match.hasNext();) {
                const QString name = match.next().captured(1);
                // Counts mentions, so a picture named in three places adds three.
                ++named;
                if (QImage(QStringLiteral(":/images/") + name).isNull())
                    missing << QStringLiteral("%1: %2").arg(files.fileName(), name);
            }
        }
    }
    // A wrong source folder yields no files and so no missing pictures; without this floor the
    // test would then pass having checked nothing.
    QVERIFY(named > 50);   // the scan reached the sources
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(", "))));
}

// The subject's rendering, with its pictures or with the icons of its
// buttons taken away (the corner button of the user view draws its picture
// in the view's filter of its paint events: without the filter, a plain
// corner).
QImage tst_PanelPictures::grabSubject(const QString &subject, bool iconless)
{
    // Only the Help button's rectangle is rendered, so the rest of the view cannot make the two
    // pictures differ.
    if (subject == QLatin1String("AlarmView")) {
        auto *view = new AlarmView;
        m_scene.addItem(view);
        view->setShowButtons(true);
        view->resize(400, 200);
        ButtonItem *help = view->button(QStringLiteral("Help"));
        if (iconless)
            help->setIcon(QIcon());
        return renderItem(help, help->sceneBoundingRect());
    }
    if (subject == QLatin1String("moveElement")) {
        auto *element = new moveElement;
        m_scene.addItem(element);
        QList<ButtonItem *> keys;
        for (QGraphicsItem *child : element->childItems()) {
            if (auto *key = dynamic_cast<ButtonItem *>(child))
                keys.append(key);
        }
        // Exactly four buttons are expected. Any other number gives the null image that fails the
        // test.
        if (keys.size() != 4)
            return QImage();
        for (ButtonItem *key : keys) {
            if (iconless)
                key->setIcon(QIcon());
        }
        return renderItem(element, element->sceneBoundingRect());
    }
    if (subject == QLatin1String("UserView")) {
        UserView view;
        QAbstractButton *corner = view.cornerButton();
        if (iconless)
            corner->removeEventFilter(&view);
        // A fixed size, so the grabs with and without the filter can be compared.
        corner->resize(40, 36);
        return corner->grab().toImage();
    }
    if (subject == QLatin1String("CalendarLineEdit")) {
        CalendarLineEdit edit;
        edit.resize(220, 32);
        if (iconless)
            edit.calendarButton()->setIcon(QIcon());
        return edit.grab().toImage();
    }
    // The cast gives both branches a common type, since the two class pointers do not convert to
    // each other. Any subject not handled above ends up as a DlgLoader, so a new one needs its own
    // branch.
    QScopedPointer<QWidget> widget(subject == QLatin1String("MainPanel") ? static_cast<QWidget *>(new MainPanel)
                                                                         : new DlgLoader(nullptr));
    widget->resize(800, 480);
    const QList<QToolButton *> buttons = widget->findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        if (iconless)
            button->setIcon(QIcon());
    }
    // Without any tool button there is no icon to take away, so the null image reports that rather
    // than two equal grabs.
    return buttons.isEmpty() ? QImage() : widget->grab().toImage();
}

void tst_PanelPictures::iconButtonsShowTheirPictures_data()
{
    QTest::addColumn<QString>("subject");
    for (const char *subject : { "AlarmView", "UserView", "moveElement", "CalendarLineEdit", "MainPanel", "DlgLoader" })
        QTest::newRow(subject) << QString::fromLatin1(subject);
}

void tst_PanelPictures::iconButtonsShowTheirPictures()
{
    QFETCH(QString, subject);
    const QImage shown = grabSubject(subject, false);
    // The first item has to leave before the second is added: renderItem() draws whatever lies in
    // the rectangle, so the old icon could show in the picture meant to have none.
    m_scene.clear();
    const QImage bare = grabSubject(subject, true);
    QVERIFY(!shown.isNull());
    // Images of different sizes are unequal anyway. Equal sizes make sure that the difference
    // found next lies in the pixels.
    QCOMPARE(shown.size(), bare.size());
    QVERIFY(shown != bare);
}

// Entries whose page this build lacks are disabled; the tool tip and a tap
// say why, and no page is asked for.
void tst_PanelPictures::unavailableMenuEntriesTellWhy()
{
    // A Wi-Fi panel's menu offers the IoT status entry, a page not built yet.
    const int type = HMIMetaInfo::deviceType();
    // Set before the menu is constructed, so that the menu is built for this type.
    HMIMetaInfo::setDeviceType(5);
    // Runs on every way out, including the early return of a failed check, so the changed type
    // does not reach later tests.
    const auto restoreType = qScopeGuard([type] { HMIMetaInfo::setDeviceType(type); });
    MainPanel menu;
    menu.resize(800, 480);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QString why = QStringLiteral("Not available in this version");
    QToolButton *unavailable = nullptr;
    for (const MainPanel::Entry &entry : MainPanel::entries()) {
        QToolButton *button = menu.button(entry.text);
        if (!button)
            continue;
        // The ids in the button group are the page numbers of SettingsPages, which links a button
        // to its page.
        const bool available = SettingsPages::isAvailable(menu.buttonGroup()->id(button));
        // The import and export entry waits for a disk besides.
        const bool waitsForDisk = menu.buttonGroup()->id(button) == SettingsPages::Download;
        // The Download button is expected to be disabled even when its page is available; its tool
        // tip must then stay empty, because the reason text belongs to unavailable pages alone.
        QCOMPARE(button->isEnabled(), available && !waitsForDisk);
        QCOMPARE(button->toolTip(), available ? QString() : why);
        if (!available && !unavailable)
            unavailable = button;
    }
    // Created before either tap, so it counts both: the total of 1 further down proves that the
    // tap on the disabled entry asked for no page.
    QSignalSpy requested(&menu, &MainPanel::pageRequested);
    // Once every page is built there is no entry left to tap for the reason.
    if (unavailable) {
        QTest::mouseClick(unavailable, Qt::LeftButton);
        // Polls for a while instead of checking once, as the tip need not be up when the click
        // returns.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), why);
        QToolTip::hideText();
    }
    QTest::mouseClick(menu.button("Reboot"), Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.first().first().toInt(), int(SettingsPages::Reboot));
}

// Under an application style sheet a new child widget reads its owner's
// properties at once: the record view makes its fields after its members, and
// the calendar button's own style sheet waits for the field's first show.
void tst_PanelPictures::calendarFieldsUnderAnApplicationStyleSheet()
{
    // Has to be in force before the view is constructed, because the case tested is that of child
    // widgets made under it.
    qApp->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; }"));
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    OperationRecordView view;
    view.resize(600, 300);
    // Grabbed before the first show, so the view must also be able to paint while it is still
    // hidden.
    QVERIFY(!view.grab().isNull());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Read only after the window is exposed, since the button gets this sheet at the field's first
    // show. The text is compared literally, so a change of spacing in it fails too.
    QCOMPARE(view.startEdit()->calendarButton()->styleSheet(), QStringLiteral("QToolButton { border: none; padding: 0px; }"));
}

void tst_PanelPictures::drawnAsABarePainterDrawsThePicture_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QSize>("size");
    QTest::newRow("scroll thumb, 120 long") << QStringLiteral("ScrollBar") << QSize(ScrollBar::kWidth, 120);
    // The picture is at least 16 pixels high by the table of uses, so a thumb of 9 makes it
    // shrink.
    QTest::newRow("scroll thumb, 9 long") << QStringLiteral("ScrollBar") << QSize(ScrollBar::kWidth, 9);
    QTest::newRow("timer, 60 x 40") << QStringLiteral("TimerItem") << QSize(60, 40);
    QTest::newRow("timer, 33.6 x 25.4") << QStringLiteral("TimerItem") << QSize(34, 25);
}

void tst_PanelPictures::drawnAsABarePainterDrawsThePicture()
{
    QFETCH(QString, item);
    QFETCH(QSize, size);
    QImage expected(size, QImage::Format_ARGB32);
    expected.fill(Qt::transparent);
    // Keeps the default render hints, so an item that switches on smoothing for its picture may
    // come out differently.
    QPainter bare(&expected);
    QImage actual;
    if (item == QLatin1String("ScrollBar")) {
        ScrollBar bar;
        bar.setLength(size.height());
        actual = paintItem(&bar);
        bare.drawPixmap(QRect(QPoint(0, 0), size), QPixmap(QStringLiteral(":/images/scrollbar.png")));
    } else {
        TimerItem timer;
        // Fractional on purpose: 34 x 25 becomes 33.6 x 25.4 and 60 x 40 becomes 59.6 x 40.4, and
        // both round back to the row's size. The offset of 10, 20 must not show, as paint() works
        // in local coordinates.
        const QRectF geometry(10, 20, size.width() - 0.4, size.height() + 0.4);
        timer.setGeometry(geometry);
        timer.setFillStyle(1);
        timer.setPen(QPen(Qt::darkBlue, 2));
        timer.setBrush(QColor(200, 220, 240));
        actual = paintItem(&timer);
        const QRectF rect(QPointF(0, 0), geometry.size());
        bare.setPen(QPen(Qt::darkBlue, 2));
        bare.setBrush(QColor(200, 220, 240));
        // Moved in by half the pen's width of 2, so the outline stays inside the bounds instead of
        // being cut in half at the edge.
        bare.drawRect(rect.adjusted(1, 1, -1, -1));
        // The frame keeps the fractional rectangle while the picture goes into the rounded one,
        // and it is drawn after the frame so that it lies on top.
        bare.drawPixmap(rect.toRect(), QPixmap(QStringLiteral(":/images/item_timer.png")));
    }
    // Drawing must be finished before the image is read and saved.
    bare.end();
    // If the scroll bar's picture were missing, both images could be blank and match; this catches
    // it.
    QVERIFY(hasOpaquePixel(expected));
    QTemporaryDir dir;
    // The comparison takes its reference as a file. PNG is lossless, so saving costs no accuracy.
    const QString reference = dir.filePath(QStringLiteral("expected.png"));
    QVERIFY(expected.save(reference));
    QString message;
    QVERIFY2(ImageCompare::matches(actual, reference, 2, 0.0, &message), qPrintable(message));
}

QTEST_MAIN(tst_PanelPictures)
#include "tst_PanelPictures.moc"
