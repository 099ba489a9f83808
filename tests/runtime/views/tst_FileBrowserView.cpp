/*
 * Runs the file browser view against a tag service that records writes, with a USB disk and an SD
 * card laid out as folders under the board's paths. Each test puts a fresh view into a proxy, then
 * picks entries, changes the mount state or switches the language, and compares the recorded
 * writes, the device choice and the root of the tree. The bed, the mount flags and the device type
 * are shared by all tests, so a test that changes them has to put them back.
 */
#include "FileBrowserModel.h"
#include "FileBrowserView.h"
#include "HMIMetaInfo.h"
#include "HtmlBrowser.h"
#include "HtmlView.h"
#include "ItemTestBed.h"
#include "QSSComboBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "QSSTreeView.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QGraphicsProxyWidget>
#include <QHeaderView>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Disks as a test lays them out.
class ListedDisks : public FileBrowserView
{
public:
    // To be filled before the view is shown, as it takes the place of the real list of mounts.
    QList<UtilsHelper::RemovableDev> disks;

protected:
    QList<UtilsHelper::RemovableDev> mountedDevices() const override { return disks; }
};

// Every text of the browser's context, bracketed.
class BracketTranslator : public QTranslator
{
public:
    // A translator with no file loaded counts as empty, and Qt would not install it or announce a
    // language change.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string means no translation, so texts of other contexts keep their source.
        return qstrcmp(context, "FileBrowserView") == 0 ? QStringLiteral("[%1]").arg(QLatin1String(source)) : QString();
    }
};

} // namespace

// The file browser on the real tag service: picks written into the folder
// and path tags, not on hover; the disks listed by Update; the controller's
// program folder; retranslation.
class tst_FileBrowserView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void picksWriteTheTags_data();
    void picksWriteTheTags();
    void hoveringWritesNothing();
    void pathTooLongForTheTagIsNotWritten();
    void hiddenFileNameStillWrites();
    void updateKeepsTheShownDisk();
    void diskTakenOutLeavesTheView();
    void rootLikeMountsLeaveTheTree_data();
    void rootLikeMountsLeaveTheTree();
    void programFolderOnTypes9And13_data();
    void programFolderOnTypes9And13();
    void languageChangeRetranslates();
    void pickedFileShownByTheHtmlView();

private:
    // Binds the view to the folder and path tags and hands it to a proxy, which then owns it.
    FileBrowserView *showBrowser(FileBrowserView *view);
    // Returns an invalid index when the view has no model, as when no disk is listed.
    QModelIndex waitForEntry(const QString &path);
    void tap(const QString &path);
    QList<RecordingService::Call> writes() const { return m_bed->recorder()->calls; }

    std::unique_ptr<ItemTestBed> m_bed;
    // Not owned: the view is deleted along with m_proxy.
    FileBrowserView *m_view = nullptr;
    QGraphicsProxyWidget *m_proxy = nullptr;
    // Absolute and without a slash at the end, as the tests compare it with the model's root path
    // and append "/..." to it.
    QString m_usb;
    QString m_sd;
};

void tst_FileBrowserView::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(true), qPrintable(m_bed->error()));
    m_usb = QFileInfo(UtilsHelper::boardPath("/mnt/udisk")).absoluteFilePath();
    m_sd = QFileInfo(UtilsHelper::boardPath("/mnt/sdcard")).absoluteFilePath();
    for (const QString &folder : { m_usb + "/manuals/deep", m_sd + "/logs", UtilsHelper::boardPath("/App/PlcLogic/_cnc") })
        QVERIFY(QDir().mkpath(folder));
    for (const QString &file : { m_usb + "/manuals/guide.html", m_sd + "/logs/day.csv",
                                 UtilsHelper::boardPath("/App/PlcLogic/_cnc/part.nc") }) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The folders alone make no disk; the view lists one when its mount flag is set.
    UtilsHelper::setMountedUdiskStatus(true);
    UtilsHelper::setMountedSdCardStatus(true);
}

void tst_FileBrowserView::cleanupTestCase()
{
    UtilsHelper::setMountedUdiskStatus(false);
    UtilsHelper::setMountedSdCardStatus(false);
    HMIMetaInfo::setDeviceType(1);
    m_bed.reset();
}

void tst_FileBrowserView::init()
{
    // Tests count writes from zero, so those of the test before must go.
    m_bed->recorder()->calls.clear();
}

void tst_FileBrowserView::cleanup()
{
    // Takes the view with it, which is why both pointers are cleared and the next test can call
    // showBrowser afresh.
    delete m_proxy;
    m_proxy = nullptr;
    m_view = nullptr;
}

FileBrowserView *tst_FileBrowserView::showBrowser(FileBrowserView *view)
{
    m_view = view;
    m_view->resize(700, 360);
    m_view->setTagId(ItemTestBed::Folder);
    m_view->setFileTagId(ItemTestBed::Path);
    m_proxy = new QGraphicsProxyWidget;
    m_proxy->setWidget(m_view);
    m_bed->add(m_proxy, QPointF(0, 0), 86001, {});
    m_proxy->show();
    return m_view;
}

// Loads the folder that holds the path, opens it in the tree and scrolls to the entry, so that the
// entry has a place on the screen to click.
QModelIndex tst_FileBrowserView::waitForEntry(const QString &path)
{
    FileBrowserModel *model = m_view->model();
    if (!model)
        return QModelIndex();
    const QModelIndex parent = model->index(QFileInfo(path).absolutePath());
    model->fetchMore(parent);
    // The model fills a folder in the background. The loop lets events run for up to 200 times 20
    // ms, about 4 seconds, and stops at the first rows.
    for (int i = 0; i < 200 && model->rowCount(parent) == 0; ++i)
        QTest::qWait(20);
    const QModelIndex entry = model->index(path);
    m_view->tree()->expand(parent);
    m_view->tree()->scrollTo(entry);
    return entry;
}

void tst_FileBrowserView::tap(const QString &path)
{
    const QModelIndex entry = waitForEntry(path);
    // A failed check here leaves only tap(), not the test that called it; the test goes on and
    // then fails on the missing writes.
    QVERIFY2(entry.isValid(), qPrintable(path));
    QTRY_VERIFY(m_view->tree()->visualRect(entry).isValid());
    // Clicks go to the viewport, whose coordinates visualRect uses.
    QTest::mouseClick(m_view->tree()->viewport(), Qt::LeftButton, {}, m_view->tree()->visualRect(entry).center());
}

void tst_FileBrowserView::picksWriteTheTags_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    // Picking a folder gives both tags the folder itself with a slash at the end; picking a file
    // gives its folder to one and its full path to the other.
    QTest::newRow("a folder") << "manuals" << "manuals/" << "manuals/";
    QTest::newRow("a file") << "manuals/guide.html" << "manuals/" << "manuals/guide.html";
}

void tst_FileBrowserView::picksWriteTheTags()
{
    QFETCH(QString, entry);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    showBrowser(new FileBrowserView);
    QCOMPARE(m_view->deviceChoice()->currentText(), QStringLiteral("USB"));
    tap(m_usb + "/" + entry);
    // One pick makes exactly two writes, the folder before the path, so whoever reacts to the path
    // finds the folder already sent.
    QTRY_COMPARE(writes().size(), 2);
    QCOMPARE(writes().at(0).tagId, int(ItemTestBed::Folder));
    QCOMPARE(writes().at(0).value.toString(), m_usb + "/" + folder);
    QCOMPARE(writes().at(1).tagId, int(ItemTestBed::Path));
    QCOMPARE(writes().at(1).value.toString(), m_usb + "/" + file);
    QCOMPARE(m_view->fileNameField()->text(), m_usb + "/" + file);
    // The recorder shows what was asked for; this waits until the service holds the values too.
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Path, m_usb + "/" + file));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Folder, m_usb + "/" + folder));
}

void tst_FileBrowserView::hoveringWritesNothing()
{
    showBrowser(new FileBrowserView);
    const QModelIndex entry = waitForEntry(m_usb + "/manuals");
    QVERIFY(entry.isValid());
    QTRY_VERIFY(m_view->tree()->visualRect(entry).isValid());
    QTest::mouseMove(m_view->tree()->viewport(), m_view->tree()->visualRect(entry).center());
    // Nothing happening can only be shown by waiting, so the test gives a late write time to turn
    // up.
    QTest::qWait(ItemTestBed::QuietMs);
    QVERIFY(writes().isEmpty());
    // Activation (Return on the current entry) picks it.
    m_view->tree()->setCurrentIndex(entry);
    QTest::keyClick(m_view->tree(), Qt::Key_Return);
    QTRY_COMPARE(writes().size(), 2);
}

void tst_FileBrowserView::pathTooLongForTheTagIsNotWritten()
{
    QString deep = m_usb + "/manuals/deep";
    // Adds two characters a round until the path has at least 140, more than the path tag takes.
    while (deep.size() < 140)
        deep += "/d";
    QVERIFY(QDir().mkpath(deep));
    showBrowser(new FileBrowserView);
    // Takes the folder tag out of play, so an empty list of writes speaks for the path tag.
    m_view->setTagId(-1);
    m_view->slot_clicked(m_view->model()->index(deep));
    // The field still shows the whole path with its slash, uncut, though nothing is written.
    QCOMPARE(m_view->fileNameField()->text(), deep + "/");
    QVERIFY(writes().isEmpty());
}

void tst_FileBrowserView::hiddenFileNameStillWrites()
{
    showBrowser(new FileBrowserView);
    m_view->setShowFileName(false);
    QVERIFY(!m_view->fileNameField()->isVisible());
    int hiddenLabels = 0;
    for (const QSSLabel *label : m_view->findChildren<QSSLabel *>())
        hiddenLabels += label->isVisible() ? 0 : 1;
    // The view has two labels; the one beside the name field goes with it and the device label
    // stays.
    QCOMPARE(hiddenLabels, 1);
    tap(m_usb + "/manuals/guide.html");
    QTRY_COMPARE(writes().size(), 2);
}

void tst_FileBrowserView::updateKeepsTheShownDisk()
{
    showBrowser(new FileBrowserView);
    QComboBox *devices = m_view->deviceChoice();
    QCOMPARE(devices->count(), 2);
    QCOMPARE(devices->currentText(), QStringLiteral("USB"));
    QCOMPARE(m_view->model()->rootPath(), m_usb);
    // A disk's file times are listed as the panel stamped them.
    QVERIFY(m_view->model()->wallClockTimes());
    devices->setCurrentIndex(devices->findText("SD Card"));
    QCOMPARE(m_view->model()->rootPath(), m_sd);
    // Goes back to USB, so that the tree has been on both disks before Update has to keep the
    // shown one.
    devices->setCurrentIndex(devices->findText("USB"));
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("Update"), Qt::LeftButton);
    QCOMPARE(devices->currentText(), QStringLiteral("USB"));
    QCOMPARE(m_view->model()->rootPath(), m_usb);
    UtilsHelper::setMountedUdiskStatus(false);
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("Update"), Qt::LeftButton);
    // Set back at once, since the click has already rebuilt the list; a check that fails below
    // then leaves the flag right for later tests.
    UtilsHelper::setMountedUdiskStatus(true);
    QCOMPARE(devices->count(), 1);
    QCOMPARE(devices->currentText(), QStringLiteral("SD Card"));
    // With the shown disk gone the view moves to the one that is left, tree and choice together.
    QCOMPARE(m_view->model()->rootPath(), m_sd);
    // No disk: an empty choice and no tree.
    UtilsHelper::setMountedSdCardStatus(false);
    UtilsHelper::setMountedUdiskStatus(false);
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("Update"), Qt::LeftButton);
    UtilsHelper::setMountedUdiskStatus(true);
    UtilsHelper::setMountedSdCardStatus(true);
    QCOMPARE(devices->count(), 0);
    QVERIFY(!m_view->model());
    QVERIFY(!m_view->tree()->model());
}

// The disk's system alarm (as the supervisor's mount record raises it)
// updates a shown view: the disk and its tree go, the card stays; a hidden
// view waits for its show.
void tst_FileBrowserView::diskTakenOutLeavesTheView()
{
    showBrowser(new FileBrowserView);
    QComboBox *devices = m_view->deviceChoice();
    QCOMPARE(devices->currentText(), QStringLiteral("USB"));
    // A failing check returns from the test at once; the guard sets the flag again on that way out
    // too.
    const auto remount = qScopeGuard([] { UtilsHelper::setMountedUdiskStatus(true); });
    UtilsHelper::setMountedUdiskStatus(false);
    m_proxy->hide();
    m_bed->service()->handleSystemAlarm(100021, QString(), QStringLiteral("__#ARG#__"));
    // Still two entries although the disk is out: a hidden view does not act on the alarm, and the
    // count falls to one after the show below.
    QCOMPARE(devices->count(), 2);
    m_proxy->show();
    QTRY_COMPARE(devices->count(), 1);
    UtilsHelper::setMountedUdiskStatus(true);
    m_bed->service()->handleSystemAlarm(100020, QString(), QStringLiteral("__#ARG#__"));
    QTRY_COMPARE(devices->count(), 2);
    // The view was on the SD card after the removal, so USB is chosen again to have the shown disk
    // taken out this time.
    devices->setCurrentIndex(devices->findText("USB"));
    QCOMPARE(m_view->model()->rootPath(), m_usb);
    UtilsHelper::setMountedUdiskStatus(false);
    m_bed->service()->handleSystemAlarm(100021, QString(), QStringLiteral("__#ARG#__"));
    QTRY_COMPARE(devices->count(), 1);
    QCOMPARE(devices->currentText(), QStringLiteral("SD Card"));
    QCOMPARE(m_view->model()->rootPath(), m_sd);
    // Other system alarms leave it as it is.
    UtilsHelper::setMountedUdiskStatus(true);
    // The flag is set again beforehand, so an update would bring the count to 2; staying at 1
    // proves that none was made.
    m_bed->service()->handleSystemAlarm(100001, QString(), QStringLiteral("__#ARG#__"));
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(devices->count(), 1);
}

void tst_FileBrowserView::rootLikeMountsLeaveTheTree_data()
{
    QTest::addColumn<QString>("mount");
    QTest::newRow("/") << "/";
    QTest::newRow(".") << ".";
    QTest::newRow("..") << "..";
}

void tst_FileBrowserView::rootLikeMountsLeaveTheTree()
{
    QFETCH(QString, mount);
    auto *view = new ListedDisks;
    UtilsHelper::RemovableDev usb;
    usb.mountPath = m_usb;
    usb.name = "USB";
    UtilsHelper::RemovableDev odd;
    odd.mountPath = mount;
    odd.name = "SD Card";
    // The odd mount comes second, so the view opens on the good one and the test can then choose
    // the other by index 1.
    view->disks = { usb, odd };
    showBrowser(view);
    QCOMPARE(m_view->model()->rootPath(), m_usb);
    m_view->deviceChoice()->setCurrentIndex(1);
    // The odd mount can be chosen, but the tree stays on the disk it showed before.
    QCOMPARE(m_view->model()->rootPath(), m_usb);
}

void tst_FileBrowserView::programFolderOnTypes9And13_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("listed");
    QTest::newRow("type 9") << 9 << true;
    QTest::newRow("type 13") << 13 << true;
    QTest::newRow("type 1") << 1 << false;
}

void tst_FileBrowserView::programFolderOnTypes9And13()
{
    QFETCH(int, type);
    QFETCH(bool, listed);
    HMIMetaInfo::setDeviceType(type);
    showBrowser(new FileBrowserView);
    // The view has listed its devices by now, so the type goes back before a check can end the
    // test early.
    HMIMetaInfo::setDeviceType(1);
    QComboBox *devices = m_view->deviceChoice();
    const QString cnc = QDir::cleanPath(QFileInfo(UtilsHelper::boardPath("/App/PlcLogic/_cnc")).absoluteFilePath());
    QCOMPARE(devices->findText(cnc) >= 0, listed);
    if (!listed)
        return;
    // USB, the SD card and the program folder, which is listed under its own path.
    QCOMPARE(devices->count(), 3);
    devices->setCurrentIndex(devices->findText(cnc));
    QCOMPARE(m_view->model()->rootPath(), cnc);
    tap(cnc + "/part.nc");
    QTRY_COMPARE(writes().size(), 2);
    QCOMPARE(writes().at(1).value.toString(), cnc + "/part.nc");
}

void tst_FileBrowserView::languageChangeRetranslates()
{
    showBrowser(new FileBrowserView);
    BracketTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Waits, as the new texts need not be in place the moment the translator is installed.
    QTRY_COMPARE(m_view->findChild<QSSPushButton *>("Update")->text(), QStringLiteral("[Update]"));
    QStringList labels;
    for (const QSSLabel *label : m_view->findChildren<QSSLabel *>())
        labels.append(label->text());
    // Both the view's own labels and the model's column titles have to follow the language, so
    // they are collected and compared whole.
    QCOMPARE(labels, (QStringList{ "[Mount device:]", "[FileName]" }));
    QStringList headers;
    for (int i = 0; i < 4; ++i)
        headers.append(m_view->model()->headerData(i, Qt::Horizontal).toString());
    QCOMPARE(headers, (QStringList{ "[Name]", "[Size]", "[Type]", "[Date Modified]" }));
    QCOMPARE(m_view->tree()->header()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("[Date Modified]"));
    // Four columns, 0 to 3, have a title; one past the end gives no value.
    QVERIFY(!m_view->model()->headerData(4, Qt::Horizontal).isValid());
    // Without the translator the source text must come back, which shows that the view asks anew
    // on each change.
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(m_view->findChild<QSSPushButton *>("Update")->text(), QStringLiteral("Update"));
}

// A file picked in the browser names the page of an HTML view on the same tag.
void tst_FileBrowserView::pickedFileShownByTheHtmlView()
{
    showBrowser(new FileBrowserView);
    auto *html = new HtmlView;
    html->setFileTagId(ItemTestBed::Path);
    html->resize(700, 200);
    auto *proxy = new QGraphicsProxyWidget;
    proxy->setWidget(html);
    // Placed at 380, below the browser's height of 360, so it does not cover the tree that tap()
    // clicks on.
    m_bed->add(proxy, QPointF(0, 380), 86005, {});
    // Bound as the screen loader binds the view's tag.
    connect(m_bed->service(), &HMIService::tagValueChanged, html,
            [html](int tagId, int state, const QVariant &value, const QByteArray &) {
                if (tagId == html->fileTagId())
                    html->slot_fileTagIdChanged(value, state, tagId);
            });
    html->setDisplay(true);
    tap(m_usb + "/manuals/guide.html");
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Path, m_usb + "/manuals/guide.html"));
    QTRY_COMPARE(html->browser()->source(), QUrl::fromLocalFile(QFileInfo(m_usb + "/manuals/guide.html").canonicalFilePath()));
    // cleanup() deletes the browser's proxy only, so this one and the HTML view in it are removed
    // here.
    delete proxy;
}

QTEST_MAIN(tst_FileBrowserView)
#include "tst_FileBrowserView.moc"
