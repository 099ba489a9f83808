/*
 * Drives the touch file dialog over a made-up panel file tree, both directly and through its
 * static calls. initTestCase() builds the tree once below m_root and the tests share it, along
 * with the project path and the USB disk flag set there. The static calls block until their dialog
 * closes, so those tests first queue handlers on a ModalDriver, one for each dialog expected and
 * in the order they appear. Results are compared as canonical paths, since the dialog gives its
 * folders and chosen files in that form.
 */
#include "HMIMetaInfo.h"
#include "ModalDriver.h"
#include "PanelRootDir.h"
#include "QSSComboBox.h"
#include "QSSFileDialog.h"
#include "QSSListWidget.h"
#include "QSSMessageBox.h"
#include "QSSPushButton.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QToolTip>
#include <QtTest>

// The touch file dialog: roots, the listing, Up, refused names, replacing,
// and what the static calls give back.
class tst_QSSFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsFoldersFirstWithoutLinks();
    void upStopsAtTheRoot();
    void rootsAreTheStartFolderAndTheDisks();
    void refusedNamesKeepItOpen_data();
    void refusedNamesKeepItOpen();
    void openGivesTheCanonicalPath();
    void saveAsksBeforeReplacing();
    void saveAddsTheFilterSuffix_data();
    void saveAddsTheFilterSuffix();
    void emptyNameIsAnswered();
    void cancelGivesNothing();

private:
    bool touch(const QString &boardPath);
    // Turns a path as the panel knows it into the real one below m_root, without resolving links.
    QString under(const QString &boardPath) const { return QFileInfo(m_root.filePath(boardPath)).absoluteFilePath(); }
    // Resolves links as well. Qt gives an empty string for a path that does not exist, so this
    // works only for files and folders already made.
    QString canonical(const QString &boardPath) const { return QFileInfo(under(boardPath)).canonicalFilePath(); }
    static void click(QDialog *dialog, const char *button);

    PanelRootDir m_root;
    const QString m_project = QStringLiteral("/home/velantra/default");
    const QString m_filter = QStringLiteral("Html (*.htm *.html);;All (*)");
};

bool tst_QSSFileDialog::touch(const QString &boardPath)
{
    // QFile::open() does not create missing folders, so the parents are made first.
    QDir().mkpath(QFileInfo(under(boardPath)).absolutePath());
    QFile file(under(boardPath));
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

void tst_QSSFileDialog::click(QDialog *dialog, const char *button)
{
    QSSPushButton *target = dialog->findChild<QSSPushButton *>(QLatin1String(button));
    // On failure this returns from click() only; the calling handler goes on.
    QVERIFY(target);
    target->click();
}

void tst_QSSFileDialog::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(touch(m_project + "/documents/manual.html"));
    QVERIFY(touch(m_project + "/documents/notes.txt"));
    QVERIFY(touch(m_project + "/documents/sub/deep.htm"));
    QVERIFY(touch("/etc/passwd"));
    QVERIFY(touch("/mnt/udisk/manuals/guide.html"));
    QVERIFY(QFile::link(under("/etc"), under(m_project + "/documents/etc")));
    // The link's name ends in .html on purpose: it passes the Html filter, so only the check for
    // links can keep it out of the list.
    QVERIFY(QFile::link(under("/etc/passwd"), under(m_project + "/documents/passwd.html")));
    // Relative start folders such as "./documents" are resolved against this path.
    HMIMetaInfo::setProjectPath(under(m_project));
    // Makes the USB disk appear among the roots. The flag is static, so cleanupTestCase() clears
    // it again.
    UtilsHelper::setMountedUdiskStatus(true);
}

void tst_QSSFileDialog::cleanupTestCase()
{
    UtilsHelper::setMountedUdiskStatus(false);
}

void tst_QSSFileDialog::listsFoldersFirstWithoutLinks()
{
    QSSFileDialog dialog(QSSFileDialog::Open, nullptr, "Open File", "./documents", m_filter);
    QCOMPARE(dialog.currentFolder(), canonical(m_project + "/documents"));
    // Folders come first and carry a slash. "notes.txt" is held back by the Html filter, and both
    // links are left out.
    QCOMPARE(dialog.entries(), (QStringList{ "sub/", "manual.html" }));
    auto *filter = dialog.findChild<QSSComboBox *>("filter");
    QVERIFY(filter && filter->count() == 2);
    QTest::mouseClick(filter, Qt::LeftButton);
    // Sends the signal a pick from the list would send; index 1 is "All (*)", which lets
    // "notes.txt" in.
    emit filter->activated(1);
    QCOMPARE(dialog.entries(), (QStringList{ "sub/", "manual.html", "notes.txt" }));
    // The dialog has to fit a screen of 800 by 480.
    QVERIFY(dialog.width() <= 800 && dialog.height() <= 480);
}

void tst_QSSFileDialog::upStopsAtTheRoot()
{
    QSSFileDialog dialog(QSSFileDialog::Open, nullptr, "Open File", "./", m_filter);
    auto *list = dialog.findChild<QSSListWidget *>("entries");
    QVERIFY(list);
    // The item's text has no slash, unlike the names from entries().
    const QList<QListWidgetItem *> documents = list->findItems("documents", Qt::MatchExactly);
    QCOMPARE(documents.size(), 1);
    // A single click is enough to enter a folder.
    emit list->itemClicked(documents.first());
    QCOMPARE(dialog.currentFolder(), canonical(m_project + "/documents"));
    QVERIFY(dialog.setFolder(under(m_project + "/documents/sub")));
    // The first step leads from "sub" to "documents", the second to the project folder. That is
    // the root, so the third has to fail and leave the folder as it is.
    QVERIFY(dialog.up());
    QVERIFY(dialog.up());
    QCOMPARE(dialog.currentFolder(), canonical(m_project));
    QVERIFY(!dialog.up());
    QCOMPARE(dialog.currentFolder(), canonical(m_project));
    QVERIFY(!dialog.findChild<QSSPushButton *>("up")->isEnabled());
    // Nothing outside the roots can be entered.
    QVERIFY(!dialog.setFolder(under("/etc")));
    // This path lies below the root by name, but its link leads to /etc; the target decides.
    QVERIFY(!dialog.setFolder(under(m_project + "/documents/etc")));
    QCOMPARE(dialog.currentFolder(), canonical(m_project));
}

void tst_QSSFileDialog::rootsAreTheStartFolderAndTheDisks()
{
    QSSFileDialog dialog(QSSFileDialog::Open, nullptr, "Open File", "./documents", m_filter);
    // The start folder is itself a root here, followed by the mounted disk.
    QCOMPARE(dialog.roots(), (QStringList{ canonical(m_project + "/documents"), canonical("/mnt/udisk") }));
    auto *roots = dialog.findChild<QSSComboBox *>("roots");
    // By name, not by where the panel keeps them.
    QCOMPARE(roots->itemText(0), QStringLiteral("documents"));
    QCOMPARE(roots->itemText(1), QStringLiteral("USB"));
    emit roots->activated(1);
    QCOMPARE(dialog.currentFolder(), canonical("/mnt/udisk"));
    QCOMPARE(dialog.entries(), QStringList{ "manuals/" });
    // A start folder outside the given roots starts in the first root.
    QSSFileDialog other(QSSFileDialog::Open, nullptr, "Open File", under("/etc"), m_filter,
                        QStringList{ "/mnt/udisk" });
    // The root was given as a panel path, and the folder comes back as the real one below m_root.
    QCOMPARE(other.currentFolder(), canonical("/mnt/udisk"));
}

void tst_QSSFileDialog::refusedNamesKeepItOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("climbing") << "../x";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("a folder in the name") << "a/b";
    QTest::newRow("dot dot") << "..";
    // Exists and matches the filter, but its target lies outside the root.
    QTest::newRow("a link out") << "passwd.html";
    // Refused only for opening; saving may create a new file, so the second half of the test
    // expects this name to be taken.
    QTest::newRow("missing") << "none.html";
}

void tst_QSSFileDialog::refusedNamesKeepItOpen()
{
    QFETCH(QString, name);
    ModalDriver driver;
    bool stayed = false;
    // Has to be queued before the static call, which does not return while its dialog is open.
    driver.then([&](QDialog *dialog) {
        static_cast<QSSFileDialog *>(dialog)->setFileName(name);
        click(dialog, "accept");
        // A dialog still visible after "accept" is the sign of a refusal. The cancel that follows
        // lets the static call return.
        stayed = dialog->isVisible();
        click(dialog, "cancel");
    });
    const QString chosen = QSSFileDialog::getOpenFileName(nullptr, "Open File", "./documents", m_filter,
                                                          QStringList{ "./documents" });
    QVERIFY(stayed);
    QCOMPARE(chosen, QString());
    // Saving refuses the same names.
    driver.then([&](QDialog *dialog) {
        static_cast<QSSFileDialog *>(dialog)->setFileName(name);
        click(dialog, "accept");
        stayed = dialog->isVisible();
        // An accepted name has already closed the dialog, so there is nothing left to cancel.
        if (stayed)
            click(dialog, "cancel");
    });
    // The first half left this true; without the reset, a handler that never ran would pass as a
    // refusal.
    stayed = false;
    const bool saveMayTakeIt = name == QLatin1String("none.html");
    const QString saved = QSSFileDialog::getSaveFileName(nullptr, "Save File", "./documents", m_filter,
                                                         QStringList{ "./documents" });
    QCOMPARE(stayed, !saveMayTakeIt);
    // The file is not there yet and canonical() would give an empty string, so the path is put
    // together from its folder.
    QCOMPARE(saved, saveMayTakeIt ? canonical(m_project + "/documents") + "/none.html" : QString());
}

void tst_QSSFileDialog::openGivesTheCanonicalPath()
{
    ModalDriver driver;
    driver.then([](QDialog *dialog) {
        auto *list = dialog->findChild<QSSListWidget *>("entries");
        // Activating an entry chooses it at once, without the accept button.
        emit list->itemActivated(list->findItems("manual.html", Qt::MatchExactly).value(0));
    });
    QCOMPARE(QSSFileDialog::getOpenFileName(nullptr, "Open File", "documents", m_filter),
             canonical(m_project + "/documents/manual.html"));
    driver.then([](QDialog *dialog) {
        auto *file = static_cast<QSSFileDialog *>(dialog);
        // setFolder() also takes a panel path. The name typed next counts from this folder, not
        // from the start folder.
        QVERIFY(file->setFolder("/mnt/udisk/manuals"));
        file->setFileName("guide.html");
        click(dialog, "accept");
    });
    QCOMPARE(QSSFileDialog::getOpenFileName(nullptr, "Open File", "documents", m_filter),
             canonical("/mnt/udisk/manuals/guide.html"));
}

void tst_QSSFileDialog::saveAsksBeforeReplacing()
{
    ModalDriver driver;
    const QString manual = canonical(m_project + "/documents/manual.html");
    auto typeManual = [](QDialog *dialog) {
        static_cast<QSSFileDialog *>(dialog)->setFileName("manual.html");
        click(dialog, "accept");
    };
    // Refused replacing: the dialog stays; then cancelled.
    driver.then(typeManual);
    // The second dialog is the question about replacing. Rejecting it must return to the file
    // dialog with nothing chosen, which the third handler checks.
    driver.then([](QDialog *question) {
        QVERIFY(qobject_cast<QSSMessageBox *>(question));
        question->reject();
    });
    // The file dialog comes back.
    driver.then([](QDialog *dialog) {
        QVERIFY(qobject_cast<QSSFileDialog *>(dialog));
        click(dialog, "cancel");
    });
    QCOMPARE(QSSFileDialog::getSaveFileName(nullptr, "Save File", "documents", m_filter), QString());
    driver.then(typeManual);
    // Accepting the question ends the call with the path, so no third handler is queued this time.
    driver.then([](QDialog *question) { question->accept(); });
    QCOMPARE(QSSFileDialog::getSaveFileName(nullptr, "Save File", "documents", m_filter), manual);
}

void tst_QSSFileDialog::saveAddsTheFilterSuffix_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    const QString flows = QStringLiteral("XML files (*.xml);;Text files (*.nc)");
    QTest::newRow("no suffix, XML") << flows << 0 << "mix1" << "mix1.xml";
    QTest::newRow("no suffix, program text") << flows << 1 << "mix1" << "mix1.nc";
    // The suffix belongs to a filter in the list, though not the chosen one, so the name stays as
    // typed.
    QTest::newRow("the other filter's suffix") << flows << 0 << "mix1.nc" << "mix1.nc";
    // Suffixes are compared without regard to case, and the typed capitals are kept.
    QTest::newRow("a suffix in capitals") << flows << 1 << "mix1.XML" << "mix1.XML";
    // ".txt" is in neither filter, so it counts as part of the name and the chosen filter's suffix
    // goes behind it.
    QTest::newRow("a suffix no filter takes") << flows << 0 << "mix1.txt" << "mix1.txt.xml";
    // Html is the chosen filter, but "All (*)" is in the same list and takes "notes" as it stands,
    // so nothing is added.
    QTest::newRow("a filter taking every name") << m_filter << 0 << "notes" << "notes";
    // With two suffixes in the filter, the first one is added.
    QTest::newRow("a filter of two suffixes") << "Html (*.htm *.html)" << 0 << "page" << "page.htm";
}

void tst_QSSFileDialog::saveAddsTheFilterSuffix()
{
    QFETCH(QString, filter);
    QFETCH(int, chosen);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    ModalDriver driver;
    driver.then([&](QDialog *dialog) {
        // The filter is picked before accepting, as it decides which suffix is added.
        emit dialog->findChild<QSSComboBox *>("filter")->activated(chosen);
        static_cast<QSSFileDialog *>(dialog)->setFileName(typed);
        click(dialog, "accept");
    });
    QCOMPARE(QSSFileDialog::getSaveFileName(nullptr, "Save File", "documents", filter),
             canonical(m_project + "/documents") + "/" + saved);
}

// An empty name is answered, not swallowed: the dialog stays and says so.
void tst_QSSFileDialog::emptyNameIsAnswered()
{
    for (const QSSFileDialog::Mode mode : { QSSFileDialog::Open, QSSFileDialog::Save }) {
        QSSFileDialog dialog(mode, nullptr, "File", "documents", m_filter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Blanks alone count as an empty name.
        dialog.setFileName("  ");
        click(&dialog, "accept");
        QVERIFY(dialog.isVisible());
        // The tip may come up a little later, so the comparison is retried for a while.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Type a file name first."));
        QCOMPARE(dialog.selectedFile(), QString());
        // Otherwise the tip from the Open round could satisfy the check in the Save round.
        QToolTip::hideText();
    }
}

void tst_QSSFileDialog::cancelGivesNothing()
{
    ModalDriver driver;
    driver.then([](QDialog *dialog) {
        // A valid name is typed first, so the empty result shows that cancelling discards it.
        static_cast<QSSFileDialog *>(dialog)->setFileName("manual.html");
        click(dialog, "cancel");
    });
    QCOMPARE(QSSFileDialog::getOpenFileName(nullptr, "Open File", "documents", m_filter), QString());
    // Exactly one dialog was handled, so the empty result came from a real cancel.
    QCOMPARE(driver.handled(), 1);
}

QTEST_MAIN(tst_QSSFileDialog)
#include "tst_QSSFileDialog.moc"
