/*
 * Drives the import and export page through real widget events and checks what its dispatcher
 * decides, without running an action. A page subclass records the code, file and folder handed to
 * runAction(), so a test compares a tap with the recorded run. Around each data row, init() and
 * cleanup() build and drop a panel root and a removable disk inside it; makePage() then inserts
 * the disk if wanted and shows the page. Dialogs opened by a tap are answered by a ModalScript,
 * which has to exist before the tap and keeps the texts shown. Other tests call the page, its
 * progress counter, PlcHandler and the error texts directly.
 */
#include "DiskComboBox.h"
#include "DownloadPage.h"
#include "FileSystemModel.h"
#include "FileTreeView.h"
#include "HMIMetaInfo.h"
#include "MessageDlg.h"
#include "ModalScript.h"
#include "PanelRootDir.h"
#include "PlcHandler.h"
#include "ProgressStepper.h"
#include "RemovableDisk.h"
#include "UtilsHelper.h"

#include <QFileSystemModel>
#include <QGridLayout>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Upper limit for the polling checks on the file tree. QFileSystemModel gathers directory entries
// in a thread of its own, so rows can turn up some time after the root is set.
constexpr int WaitMs = 10000;

// The page with its actions recorded instead of run: what the dispatcher
// hands on.
class RecordingPage : public DownloadPage
{
public:
    using DownloadPage::DownloadPage;
    // In the data rows that expect a run, exactly one of file and folder is filled and the other
    // stays empty. Tests compare both, so a path passed in the wrong slot fails.
    struct Run
    {
        int code;
        QString file;
        QString folder;
    };
    // Kept in call order. Tests check the size before or along with the content, so an action
    // dispatched twice fails as well as one not dispatched.
    QList<Run> runs;

protected:
    void runAction(int code, const QString &file, const QString &folder) override { runs.append({ code, file, folder }); }
};

// Builds the entry the page gets from its disk source. The same number goes into the type and the
// name lookup, so the two agree; the selector test expects this entry to be listed as "USB".
UtilsHelper::RemovableDev usbDisk(const QString &mountPath)
{
    UtilsHelper::RemovableDev disk;
    disk.type = 2;
    disk.name = UtilsHelper::removableDevName(2);
    disk.mountPath = mountPath;
    return disk;
}

// Creates an empty file, with its parent folders first, because QFile::open() creates a file but
// no missing directory. The result of mkpath() needs no check of its own: without the folder the
// open fails and false is returned. An existing file would be emptied.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

// The import and export page offscreen: its disks and tree, the
// dispatcher's path rules, the record choice, the progress steps, messages.
class tst_ImportExportPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void diskSelectorFollowsTheDisks();
    void noDiskDisablesEveryAction();
    void noDiskChosenIsTold_data();
    void noDiskChosenIsTold();
    void pathRules_data();
    void pathRules();
    void recordChoiceAnsweredNo();
    void progressSteps_data();
    void progressSteps();
    void hiddenPageShowsNoMessage();
    void plcHandlerEvents();
    void updateResultTexts_data();
    void updateResultTexts();
    void plcProgramFollowsControls();
    void portChoiceSetsTheLink_data();
    void portChoiceSetsTheLink();
    void controllerActionCodes_data();
    void controllerActionCodes();

private:
    void makePage(bool withDisk);
    void choose(const QString &relative);

    // Declared in the order of creation. Members are destroyed in reverse, so even without
    // cleanup() the page would go before the disk and the disk before the root it was built from.
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<RemovableDisk> m_disk;
    std::unique_ptr<RecordingPage> m_page;
    // What the page's disk source returns. It is read at the moment of the call, so a change here
    // reaches the page with the next scan, not before.
    QList<UtilsHelper::RemovableDev> m_disks;
};

// Qt Test calls this before each test function and each data row, so no row sees files left by
// another. The root comes first because the disk is constructed from it. The disk list is cleared
// by hand since the test object itself lives through the whole run.
void tst_ImportExportPage::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_disk = std::make_unique<RemovableDisk>(*m_root);
    m_disks.clear();
}

// Runs after a failed row too. The page goes first: its file model looks at the mount point and
// its disk source reads this object.
void tst_ImportExportPage::cleanup()
{
    m_page.reset();
    m_disk.reset();
    m_root.reset();
}

// Leaves the page shown with the selector filled but no disk chosen: with a disk it stands on the
// prompt row, without one it is empty. Tests that need a file tree have to set the selector to row
// 1 themselves.
void tst_ImportExportPage::makePage(bool withDisk)
{
    if (withDisk) {
        QVERIFY(m_disk->insert());
        m_disks = { usbDisk(m_disk->mountPoint()) };
    }
    m_page = std::make_unique<RecordingPage>(nullptr);
    // The lambda holds a pointer to the test object and copies the list on each call. That is
    // valid as long as the page lives, because cleanup() drops the page before the test object
    // ends.
    m_page->setDiskSource([this] { return m_disks; });
    m_page->resize(800, 400);
    m_page->show();
    // The clicks, the popup and the isVisible() checks that follow depend on a window that is
    // really up, so the helper waits for its exposure.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

// Picks a file or folder of the disk in the tree, as a tap does.
void tst_ImportExportPage::choose(const QString &relative)
{
    // The tree has no model until a disk is chosen in the selector, so calling this earlier stops
    // here.
    auto *model = qobject_cast<QFileSystemModel *>(m_page->fileTree()->model());
    QVERIFY(model);
    const QString path = m_disk->filePath(relative);
    QModelIndex index;
    // The lookup is repeated until the entry is known. The assignment inside the condition leaves
    // the last, valid result in index for the next step.
    QTRY_VERIFY_WITH_TIMEOUT((index = model->index(path)).isValid(), WaitMs);
    m_page->fileTree()->setCurrentIndex(index);
    QCOMPARE(m_page->selectedEntry(), path);
}

void tst_ImportExportPage::diskSelectorFollowsTheDisks()
{
    makePage(true);
    DiskComboBox *selector = m_page->diskSelector();
    // One disk gives two rows: the prompt and the disk.
    QCOMPARE(selector->count(), 2);
    QCOMPARE(selector->itemText(0), QStringLiteral("please select device"));
    QCOMPARE(selector->itemText(1), QStringLiteral("USB"));
    QVERIFY(!m_page->fileTree()->model());
    QVERIFY(m_page->recordButton()->isEnabled());
    // The prompt row is not offered again in the opened list.
    selector->showPopup();
    auto *list = qobject_cast<QListView *>(selector->view());
    QVERIFY(list && list->isRowHidden(0) && !list->isRowHidden(1));
    selector->hidePopup();
    // Choosing the row is what gives the tree its model. The checks below follow without waiting,
    // so the root must be set within this call.
    selector->setCurrentIndex(1);
    auto *model = qobject_cast<FileSystemModel *>(m_page->fileTree()->model());
    QVERIFY(model);
    QCOMPARE(model->rootPath(), m_disk->mountPoint());
    // Its file times are listed as the panel stamped them.
    QVERIFY(model->wallClockTimes());
    QCOMPARE(m_page->fileTree()->rootIndex(), model->index(m_disk->mountPoint()));
    // With no entry picked, the selected entry falls back to the mount point. The "nothing chosen:
    // the disk" rows of pathRules() build on this.
    QCOMPARE(m_page->selectedEntry(), m_disk->mountPoint());
    // A rescan shows the prompt again; the tree keeps its root.
    m_page->refreshDisks();
    QCOMPARE(selector->currentIndex(), 0);
    QVERIFY(m_page->fileTree()->model());
}

void tst_ImportExportPage::noDiskDisablesEveryAction()
{
    makePage(false);
    // An empty disk list drops the prompt row as well, so the count is 0 and not 1.
    QCOMPARE(m_page->diskSelector()->count(), 0);
    // The object name goes into the failure text, since the line number alone would not tell which
    // button of the loop was still enabled.
    for (QPushButton *button : { m_page->recordButton(), m_page->projectButton(), m_page->recipeExportButton(),
                                 m_page->recipeImportButton(), m_page->logoButton(), m_page->systemLogButton(),
                                 m_page->screenshotButton(), m_page->plcProgramButton(), m_page->downloadButton(),
                                 m_page->uploadButton() })
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(!m_page->fileTree()->isEnabled());
}

// A disk is in but none is chosen yet (the list shows its prompt): a tap
// runs nothing and says why, before any question.
void tst_ImportExportPage::noDiskChosenIsTold_data()
{
    // Object name of the button, looked up with findChild(), so renaming a button in the page
    // breaks these rows at run time and not at build time.
    QTest::addColumn<QString>("button");
    QTest::newRow("record") << "recordButton";
    QTest::newRow("logo") << "logoButton";
    QTest::newRow("controller download") << "downloadButton";
}

void tst_ImportExportPage::noDiskChosenIsTold()
{
    QFETCH(QString, button);
    makePage(true);
    QCOMPARE(m_page->diskSelector()->currentIndex(), 0);
    QVERIFY(!m_page->fileTree()->model());
    auto *target = m_page->findChild<QPushButton *>(button);
    QVERIFY(target && target->isEnabled());
    // Has to stand before the click: a modal box opened by the tap runs its own event loop, and
    // mouseClick() returns only once that box is closed.
    ModalScript script;
    QTest::mouseClick(target, Qt::LeftButton);
    // Comparing the whole list also proves that no second box followed, such as the record choice.
    QCOMPARE(script.texts(), QStringList { "No disk is chosen.\nChoose the disk in the list of devices first." });
    QVERIFY(m_page->runs.isEmpty());
}

void tst_ImportExportPage::pathRules_data()
{
    // Expected paths are written relative to the disk: "." is the disk itself, and a trailing
    // slash marks a folder derived from a chosen file. So choosing data/a for an export expects
    // "data/", while choosing the folder data expects "data" without the slash.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("chosen");     // relative to the disk; empty: nothing chosen
    QTest::addColumn<int>("code");           // -1: nothing runs
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    // The tree reached by the keyboard's focus (a control disabled under it, as
    // during an action): Qt makes its first row current without marking it.
    QTest::addColumn<bool>("treeFocused");
    QTest::newRow("export with a file: its folder") << "screenshotButton" << "data/a" << 10 << "" << "data/" << "" << false;
    QTest::newRow("export with a folder") << "systemLogButton" << "data" << 4 << "" << "data" << "" << false;
    QTest::newRow("nothing chosen: the disk") << "recipeExportButton" << "" << 6 << "" << "." << "" << false;
    // The logo takes a file only and refuses a folder with a message. The recipe import further
    // down accepts both and passes the choice on as file or as folder.
    QTest::newRow("logo with a file") << "logoButton" << "data/a" << 8 << "data/a" << "" << "" << false;
    QTest::newRow("logo with a folder") << "logoButton" << "data" << -1 << "" << "" << "Invalid path!" << false;
    QTest::newRow("update with a file") << "projectButton" << "data/a" << 1 << "data/a" << "" << "" << false;
    QTest::newRow("recipe import with a folder") << "recipeImportButton" << "data" << 7 << "" << "data" << "" << false;
    QTest::newRow("recipe import with a file") << "recipeImportButton" << "data/a" << 7 << "data/a" << "" << "" << false;
    QTest::newRow("record, nothing chosen, tree focused: the disk")
        << "recordButton" << "" << 5 << "" << "." << "" << true;
    QTest::newRow("export, nothing chosen, tree focused: the disk")
        << "screenshotButton" << "" << 10 << "" << "." << "" << true;
}

void tst_ImportExportPage::pathRules()
{
    QFETCH(QString, button);
    QFETCH(QString, chosen);
    QFETCH(int, code);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QFETCH(bool, treeFocused);
    // Created before the page is made, so the entry is already there when the model first reads
    // the disk. choose() then finds it as data/a.
    QVERIFY(touch(m_root->filePath(QStringLiteral("/mnt/udisk/data/a"))));
    makePage(true);
    m_page->diskSelector()->setCurrentIndex(1);
    if (!chosen.isEmpty())
        choose(chosen);
    // Rows must have arrived before the focus does, because Qt can only make a first row current
    // if there is one. The expected folder is still the disk, which proves that the dispatcher
    // goes by the marked row and not by the current one.
    if (treeFocused) {
        auto *model = qobject_cast<QFileSystemModel *>(m_page->fileTree()->model());
        QTRY_VERIFY_WITH_TIMEOUT(model && model->rowCount(m_page->fileTree()->rootIndex()) > 0, WaitMs);
        m_page->fileTree()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_page->fileTree()->currentIndex().isValid());
    }
    // Only the record button asks which kind to export. Its first choice leads to the code 5 that
    // the record row expects.
    ModalScript script(button == QLatin1String("recordButton") ? QList<ModalScript::Answer> { ModalScript::choose(0) }
                                                                 : QList<ModalScript::Answer> {});
    auto *target = m_page->findChild<QPushButton *>(button);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    // Turns a relative entry into the path the page should hand on. cleanPath() reduces "." to the
    // mount point but also strips a trailing slash, so "data/" gets its slash back. An empty entry
    // stays empty instead of becoming the disk.
    const auto onDisk = [this](const QString &relative) {
        if (relative.isEmpty())
            return QString();
        const QString path = QDir(m_disk->mountPoint()).filePath(relative);
        return relative.endsWith(QLatin1Char('/')) ? QDir::cleanPath(path) + QLatin1Char('/') : QDir::cleanPath(path);
    };
    if (code < 0) {
        QVERIFY(m_page->runs.isEmpty());
        QCOMPARE(script.texts(), QStringList { message });
        return;
    }
    QCOMPARE(m_page->runs.size(), 1);
    QCOMPARE(m_page->runs.first().code, code);
    QCOMPARE(m_page->runs.first().file, onDisk(file));
    QCOMPARE(m_page->runs.first().folder, onDisk(folder));
}

void tst_ImportExportPage::recordChoiceAnsweredNo()
{
    makePage(true);
    // Without a chosen disk the tap would end in the "No disk is chosen." message and never reach
    // the question.
    m_page->diskSelector()->setCurrentIndex(1);
    {
        // The braces end this script before the next one is set up, so two scripts never wait for
        // the same box. The loop below does the same with one script for each pass.
        ModalScript script({ ModalScript::no() });
        QTest::mouseClick(m_page->recordButton(), Qt::LeftButton);
        QCOMPARE(script.texts(), QStringList { "select record: " });
    }
    QVERIFY(m_page->runs.isEmpty());
    // Answering No must leave the counter untouched. It also shows that percent() gives 0 while
    // the total is 0.
    QCOMPARE(m_page->progress().total(), 0);
    QCOMPARE(m_page->progress().done(), 0);
    QCOMPARE(m_page->progress().percent(), 0);

    // The three kinds by their place in the choice.
    for (int choice : { 0, 1, 2 }) {
        ModalScript pick({ ModalScript::choose(choice) });
        QTest::mouseClick(m_page->recordButton(), Qt::LeftButton);
    }
    QCOMPARE(m_page->runs.size(), 3);
    // The codes do not follow the order of the choices: 0 gives 5, 1 gives 3 and 2 gives 9.
    // Reordering the entries of the question would start the wrong export.
    QCOMPARE(m_page->runs.at(0).code, 5);
    QCOMPARE(m_page->runs.at(1).code, 3);
    QCOMPARE(m_page->runs.at(2).code, 9);
}

void tst_ImportExportPage::progressSteps_data()
{
    // "moves" counts the rows after which percent() changed. With 150 rows these are 1, 3, 5 up to
    // 149, which makes 75; with 1,000 rows they are 1, 11, 21 up to 991, which makes 100. One row
    // fewer than 150 gives no move at all.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("shownAfter");   // the first rows after which the bar moved
    QTest::addColumn<int>("moves");
    QTest::newRow("99 rows: the start value until the end") << 99 << QList<int> {} << 0;
    QTest::newRow("149 rows: still") << 149 << QList<int> {} << 0;
    QTest::newRow("150 rows: every 2") << 150 << QList<int> { 1, 3, 5 } << 75;
    QTest::newRow("1,000 rows: every 10") << 1000 << QList<int> { 1, 11, 21 } << 100;
}

void tst_ImportExportPage::progressSteps()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, shownAfter);
    QFETCH(int, moves);
    makePage(true);
    // The bar and the counter are brought to their start separately, and the total is set after
    // the reset, so each row begins at 0.
    m_page->setProgress(0);
    m_page->progress().reset();
    m_page->progress().setTotal(rows);
    QList<int> moved;
    int last = m_page->progressBar()->value();
    for (int row = 1; row <= rows; ++row) {
        const int before = m_page->progress().percent();
        m_page->stepProgress();
        // The bar shows the percentage from before the step, so it trails the counter by one move:
        // after row 1 of 150 the counter has moved on while the bar still reads 0.
        if (m_page->progress().percent() != before) {
            moved << row;
            QCOMPARE(m_page->progressBar()->value(), before);
        }
        // Between moves the bar may stand still but must not fall back.
        QVERIFY(m_page->progressBar()->value() >= last);
        last = m_page->progressBar()->value();
    }
    QCOMPARE(moved.mid(0, 3), shownAfter);
    QCOMPARE(moved.size(), moves);
    // Follows from the bar trailing by one: 75 moves end at 74 and 100 moves at 99. qMax() covers
    // the rows without a move, where the bar stays at 0.
    QCOMPARE(m_page->progressBar()->value(), qMax(0, moves - 1));
}

void tst_ImportExportPage::hiddenPageShowsNoMessage()
{
    makePage(true);
    m_page->hide();
    // No script is set up here, as no box may open. The hidden page returns 0, the same value as
    // the answer No.
    QCOMPARE(m_page->showMessage(QStringLiteral("PLC is running, stop the PLC?"), MessageDlg::Question), 0);
    QVERIFY(!m_page->messageBox()->isVisible());
    m_page->show();
    // The counter-check: shown again and answered Yes, the same call returns 1, so the 0 above
    // came from hiding the page.
    ModalScript script({ ModalScript::yes() });
    QCOMPARE(m_page->showMessage(QStringLiteral("go?"), MessageDlg::Question), 1);
}

void tst_ImportExportPage::plcHandlerEvents()
{
    makePage(true);
    DownEngine engine;
    PlcHandler handler(m_page.get(), &engine);
    // An answer can also be a function that gets the open dialog. The text is entered before
    // accept(), because accepting closes the box.
    const auto typePassword = [](QDialog *box) {
        box->findChild<QLineEdit *>()->setText(QStringLiteral("pw"));
        box->accept();
    };
    // Answers are used up in the order the boxes open: stop, run, error, and the two password
    // prompts. The progress event opens no box and takes none. Adding an event in between means
    // adding its answer at the same place.
    ModalScript script({ ModalScript::yes(), ModalScript::no(), ModalScript::yes(), typePassword, ModalScript::no() });
    QCOMPARE(handler.handle(DownEngine::AskStop, 0, ""), 1);
    QCOMPARE(handler.handle(DownEngine::AskRun, 0, ""), 0);
    // The box shows the handler's own wording for code 12 and not the text passed along with the
    // event.
    QCOMPARE(handler.handle(DownEngine::Error, 12, "password err max count, PLC locked!"), 1);
    // The number decides the prompt: 11 puts "Password ERROR" on a line above it, 0 leaves the
    // plain request. Accepting the box gives 1, answering No gives 0.
    QCOMPARE(handler.handle(DownEngine::AskPassword, 11, ""), 1);
    QCOMPARE(handler.handle(DownEngine::AskPassword, 0, ""), 0);
    QCOMPARE(handler.handle(DownEngine::Progress, 42, ""), 1);
    QCOMPARE(m_page->progressBar()->value(), 42);
    QCOMPARE(script.texts(), (QStringList { "PLC is running, stop the PLC?", "PLC is stopped, run the PLC?",
                                            "ERROR:set password error,PLC is locked",
                                            "Password ERROR\nPlease input the password:", "Please input the password:" }));
    // A code without a text of its own is shown as its bare number in brackets.
    QCOMPARE(PlcHandler::errorText(3), QStringLiteral("ERROR:[3]"));
    QCOMPARE(PlcHandler::errorText(17), QStringLiteral("ERROR:download date error"));

    // Hidden, the page asks nothing: the questions count as No.
    m_page->hide();
    QCOMPARE(handler.handle(DownEngine::AskStop, 0, ""), 0);
}

void tst_ImportExportPage::updateResultTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("203") << 203 << "ERROR:can not open file[203]";
    QTest::newRow("204") << 204 << "ERROR:file broken[204]";
    QTest::newRow("206") << 206 << "ERROR:HMI type error[206]";
    QTest::newRow("207") << 207 << "ERROR:start PanelRuntime error[207]";
    QTest::newRow("400") << 400 << "ERROR:Decompression failed![400]";
    QTest::newRow("401") << 401 << "ERROR:no more flash space in HMI.[401]";
    QTest::newRow("other") << 208 << "ERROR:error code[208]";
    // The code is reduced to its low 16 bits before it is printed: -1 has all bits set, which
    // leaves 65535. It then takes the general text, as 208 does.
    QTest::newRow("unsigned 16-bit") << -1 << "ERROR:error code[65535]";
    QTest::newRow("205 without versions") << 205 << "ERROR:[205]";
}

void tst_ImportExportPage::updateResultTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // Called on the class, so these rows need no page and no disk in the selector.
    QCOMPARE(ImportExportPage::updateResultText(code), text);
}

void tst_ImportExportPage::plcProgramFollowsControls()
{
    makePage(true);
    // Switched off and on again, because the button must come back with the other controls and not
    // stay disabled. The tool tip has to be empty by then.
    m_page->setControlsEnabled(false);
    QVERIFY(!m_page->plcProgramButton()->isEnabled());
    m_page->setControlsEnabled(true);
    QVERIFY(m_page->plcProgramButton()->isEnabled());
    QVERIFY(m_page->plcProgramButton()->toolTip().isEmpty());
}

void tst_ImportExportPage::portChoiceSetsTheLink_data()
{
    // Row of the port selector. The port decides both lists: the three COM ports share the
    // controller types and differ in their interfaces, while row 3 has a single type and no
    // interface.
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("interfaces"); // empty: the IP field instead
    QTest::addColumn<QStringList>("types");
    const QStringList three { "BX300 Series", "G5M Series", "BRISK Series" };
    QTest::newRow("COM1") << 0 << QStringList { "RS485", "RS422" } << three;
    QTest::newRow("COM2") << 1 << QStringList { "RS232" } << three;
    QTest::newRow("COM3") << 2 << QStringList { "RS485" } << three;
    QTest::newRow("G3MEthernet") << 3 << QStringList() << QStringList { "G3M Series" };
}

void tst_ImportExportPage::portChoiceSetsTheLink()
{
    QFETCH(int, port);
    QFETCH(QStringList, interfaces);
    QFETCH(QStringList, types);
    makePage(true);
    // From the Ethernet port and back, so every row leaves another choice.
    m_page->portSelector()->setCurrentIndex(port == 3 ? 0 : 3);
    m_page->portSelector()->setCurrentIndex(port);
    const auto items = [](QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    QCOMPARE(items(m_page->deviceTypeSelector()), types);
    QCOMPARE(items(m_page->interfaceSelector()), interfaces);
    const bool ethernet = interfaces.isEmpty();
    // isVisible() is true only if the parents are shown too, which makePage() has seen to.
    QCOMPARE(m_page->plcIpEdit()->isVisible(), ethernet);
    QCOMPARE(m_page->interfaceSelector()->isVisible(), !ethernet);
    // The field or the selector sits in the same cell, also after the
    // panel asks for its plain arrangement again.
    m_page->slot_setLayout();
    auto *grid = m_page->findChild<QGridLayout *>();
    QVERIFY(grid);
    // Gives the cell as column, then row, so QPoint(2, 0) is the third column of the first row. A
    // widget that is not in the grid keeps the start values and yields (-1, -1).
    const auto cellOf = [grid](QWidget *widget) {
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
        return QPoint(column, row);
    };
    QCOMPARE(cellOf(m_page->plcIpEdit()), cellOf(m_page->interfaceSelector()));
    // Needed beside the comparison above, which would also hold if both widgets had dropped out of
    // the grid.
    QCOMPARE(cellOf(m_page->interfaceSelector()), QPoint(2, 0));
}

void tst_ImportExportPage::controllerActionCodes_data()
{
    // The expected codes go up in pairs by row of the type list: download is 11, 13 or 15, and
    // upload is one more. For type 1 that makes 13 and 14. The single type of the Ethernet port is
    // row 0 and so shares 11.
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("code"); // -1: nothing runs
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::newRow("BX300 download") << 0 << 0 << "downloadButton" << "data/a" << 11 << "data/a" << "" << "";
    // This type accepts a file by its suffix: p.down runs, while data/a is refused with a message
    // of its own, different from the one for a folder.
    QTest::newRow("G5M download") << 0 << 1 << "downloadButton" << "data/p.down" << 13 << "data/p.down" << "" << "";
    QTest::newRow("G5M download, another suffix")
        << 0 << 1 << "downloadButton" << "data/a" << -1 << "" << "" << "can not load down file!";
    QTest::newRow("BRISK download") << 1 << 2 << "downloadButton" << "data/a" << 15 << "data/a" << "" << "";
    QTest::newRow("download with a folder") << 0 << 0 << "downloadButton" << "data" << -1 << "" << ""
                                            << "Invalid path!";
    QTest::newRow("Ethernet port: the first entry") << 3 << 0 << "downloadButton" << "data/a" << 11 << "data/a"
                                                    << "" << "";
    QTest::newRow("BX300 upload") << 0 << 0 << "uploadButton" << "data" << 12 << "" << "data" << "";
    QTest::newRow("G5M upload with a file: its folder") << 2 << 1 << "uploadButton" << "data/a" << 14 << ""
                                                        << "data/" << "";
    QTest::newRow("BRISK upload") << 0 << 2 << "uploadButton" << "data" << 16 << "" << "data" << "";
}

void tst_ImportExportPage::controllerActionCodes()
{
    QFETCH(int, port);
    QFETCH(int, type);
    QFETCH(QString, button);
    QFETCH(QString, chosen);
    QFETCH(int, code);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QVERIFY(touch(m_root->filePath(QStringLiteral("/mnt/udisk/data/a"))));
    QVERIFY(touch(m_root->filePath(QStringLiteral("/mnt/udisk/data/p.down"))));
    makePage(true);
    m_page->diskSelector()->setCurrentIndex(1);
    // The port goes before the type, since choosing a port refills the type list and a type set
    // earlier could be lost. The disk comes before choose(), which needs the tree's model.
    m_page->portSelector()->setCurrentIndex(port);
    m_page->deviceTypeSelector()->setCurrentIndex(type);
    choose(chosen);
    ModalScript script;
    QTest::mouseClick(m_page->findChild<QPushButton *>(button), Qt::LeftButton);
    if (code < 0) {
        QVERIFY(m_page->runs.isEmpty());
        QCOMPARE(script.texts(), QStringList { message });
        return;
    }
    // Plain joining is enough here, as no row expects the disk itself. It keeps the trailing slash
    // of "data/" without further work.
    const auto onDisk = [this](const QString &relative) {
        return relative.isEmpty() ? QString() : m_disk->mountPoint() + QLatin1Char('/') + relative;
    };
    QCOMPARE(m_page->runs.size(), 1);
    QCOMPARE(m_page->runs.first().code, code);
    QCOMPARE(m_page->runs.first().file, onDisk(file));
    QCOMPARE(m_page->runs.first().folder, onDisk(folder));
}

// Supplies main() with the application object and runs the private slots as tests. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_ImportExportPage)
#include "tst_ImportExportPage.moc"
