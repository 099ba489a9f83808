#include "GcodeView.h"

#include "AllowedRoots.h"
#include "Bx300DownLoad.h"
#include "CopyDialog.h"
#include "FileSync.h"
#include "FindReplaceDialog.h"
#include "FlowLayout.h"
#include "GCodeEditor.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IpAddrDialog.h"
#include "PanelDebug.h"
#include "PathTag.h"
#include "PlcPorts.h"
#include "QSSFileDialog.h"
#include "QSSLineEdit.h"
#include "QSSMessageBox.h"
#include "QSSPushButton.h"
#include "QtLockedFile.h"
#include "UnsavedEditsQuestion.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QInputMethod>
#include <QKeyEvent>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace {

const char *const kPictures[GcodeView::ButtonCount] = {
    nullptr,
    ":/images/item_save.png",
    ":/images/item_save_as.png",
    ":/images/item_delete.png",
    ":/images/item_undo.png",
    ":/images/item_redo.png",
    ":/images/item_copy.png",
    ":/images/item_paste.png",
    ":/images/item_find.png",
    ":/images/item_synchronize.png",
    ":/images/item_rename.png",
    ":/images/item_up1.png",
    ":/images/item_down1.png",
    ":/images/add_line.png",
    ":/images/delete_line.png",
    ":/images/item_download.png",
};

const char *const kNames[GcodeView::ButtonCount] = {
    "open", "save", "saveAs", "clear", "undo", "redo", "copy", "paste",
    "find", "copyFiles", "edit", "up", "down", "add", "backspace", "download",
};

const QString kFilter = QStringLiteral("gcode (*.cnc *.nc *.gcode *.txt)");

HMIService *service()
{
    return HMIService::getHMIService();
}

QWidget *dialogParent(QWidget *view)
{
    return HMIMetaInfo::mainWidget() ? HMIMetaInfo::mainWidget() : view;
}

// The buttons that change the program: off outside edit mode.
constexpr int kEditingButtons[] = {
    GcodeView::ClearButton, GcodeView::UndoButton, GcodeView::RedoButton, GcodeView::PasteButton,
    GcodeView::AddButton, GcodeView::BackspaceButton,
};

} // namespace

GcodeView::GcodeView(QWidget *parent)
    : QSSWidget(parent)
    , m_editor(new GCodeEditor(this))
    , m_rowField(new QSSLineEdit(this))
    , m_folder(programFolder())
    , m_ipDialog(new gcode::IpAddrDialog(HMIMetaInfo::mainWidget() ? HMIMetaInfo::mainWidget() : this))
    , m_downloadPort(PlcPorts::bx300Files())
{
    auto *layout = new QVBoxLayout(this);
    auto *flow = new FlowLayout(-1, -1, -1);
    buildToolbar(flow);
    layout->addLayout(flow);
    layout->addWidget(m_editor, 1);
    m_editor->setObjectName(QStringLiteral("editor"));
    // The toolbar's and the controller's keys come with their own checks;
    // the operator's edits need the right at the moment they are made.
    m_editor->setEditGate([this] { return m_ownKey || grantedGoingOn(); });
    setEditable(false);
    setButtonStatus(defaultButtonStatus());
    setMinimumSize(360, 200);
    const int type = HMIMetaInfo::deviceType();
    if (type == 4 || type == 16)
        setMaximumSize(HMIMetaInfo::screenSize(type));

    connect(m_editor, &QPlainTextEdit::undoAvailable, this, &GcodeView::updateEditButtons);
    connect(m_editor, &QPlainTextEdit::redoAvailable, this, &GcodeView::updateEditButtons);
    connect(m_rowField, &QLineEdit::returnPressed, this, &GcodeView::slot_editingFinished);
    connect(m_editor, &GCodeEditor::currentRowChanged, this, &GcodeView::slot_currentRowChanged, Qt::DirectConnection);
    connect(&m_timer, &QTimer::timeout, this, &GcodeView::slot_timeout);
    m_editor->installEventFilter(this);
    m_rowField->installEventFilter(this);
    m_timer.start(1000);
}

GcodeView::~GcodeView()
{
    // A running download stops between frames; its worker is waited for.
    m_download.reset();
    delete m_find;
    // The main widget holds the dialog while the view lives; screens come and
    // go, so each view takes its own with it.
    delete m_ipDialog;
}

void GcodeView::buildToolbar(FlowLayout *flow)
{
    using Slot = void (GcodeView::*)();
    static const Slot actions[ButtonCount] = {
        &GcodeView::slot_open, &GcodeView::slot_save, &GcodeView::slot_saveas, &GcodeView::slot_clear,
        &GcodeView::slot_undo, &GcodeView::slot_redo, &GcodeView::slot_copySelected, &GcodeView::slot_paste,
        &GcodeView::slot_replace, &GcodeView::slot_copy, &GcodeView::slot_edit, &GcodeView::slot_up,
        &GcodeView::slot_down, &GcodeView::slot_add, &GcodeView::slot_backspace, &GcodeView::slot_download,
    };
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = kPictures[i] ? new QSSPushButton(QIcon(QString::fromLatin1(kPictures[i])), QString(), this)
                                    : new QSSPushButton(QStringLiteral("..."), this);
        button->setObjectName(QString::fromLatin1(kNames[i]));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(36, 36);
        // Presses on the screen's scene reach only buttons that take focus.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, actions[i]);
        m_buttons.append(button);
        flow->addWidget(button);
    }
    m_buttons[OpenButton]->setShortcut(QKeySequence::Open);
    m_buttons[SaveButton]->setShortcut(QKeySequence::Save);
    m_buttons[SaveAsButton]->setShortcut(QKeySequence(Qt::Key_F12));
    m_buttons[EditButton]->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_E));
    m_rowField->setObjectName(QStringLiteral("row"));
    m_rowField->setText(QStringLiteral("0"));
    m_rowField->setMaxLength(5);
    m_rowField->setFixedSize(64, 36);
    m_rowField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    flow->addWidget(m_rowField);
}

QBitArray GcodeView::defaultButtonStatus()
{
    QBitArray status(ButtonCount, true);
    status.clearBit(UndoButton);
    status.clearBit(RedoButton);
    status.clearBit(DownloadButton);
    return status;
}

void GcodeView::setButtonStatus(const QBitArray &status)
{
    m_buttonStatus = status;
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(i < status.size() && status.testBit(i));
}

void GcodeView::setViewStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    setStyleSheet(sheet);
}

QString GcodeView::programFolder()
{
    return UtilsHelper::boardPath(QStringLiteral("/App/PlcLogic/_cnc"));
}

AllowedRoots GcodeView::programRoots()
{
    AllowedRoots roots;
    roots.add(programFolder());
    for (const QString &disk : AllowedRoots::mountedDisks())
        roots.add(disk);
    return roots;
}

// A path from a tag or a dialog, kept inside the program folder and the
// disks (a relative name is one of the program folder); empty when refused.
QString GcodeView::resolve(const QString &path, bool mayBeNew) const
{
    if (path.isEmpty())
        return QString();
    const QString full = QFileInfo(path).isRelative() ? programFolder() + QLatin1Char('/') + path : path;
    const QString inside = programRoots().resolve(full, mayBeNew);
    if (inside.isEmpty())
        PANEL_DEBUG << "gcodeview: path refused (outside the program folder and the disks, or missing):" << path;
    return inside;
}

bool GcodeView::granted() const
{
    return m_authorizationId == -1 || (userModel() && userModel()->checkAuthority(m_authorizationId, true));
}

// The checks this view adds (open, save, copy, each edit): a logon made at
// the offer goes on with what was asked for, the operator does not repeat it.
bool GcodeView::grantedGoingOn() const
{
    if (m_authorizationId == -1)
        return true;
    UserModel *users = userModel();
    return users && (users->checkAuthority(m_authorizationId, true) || users->checkAuthority(m_authorizationId, false));
}

void GcodeView::setEditable(bool on)
{
    const bool keyboardHere = m_editor->hasFocus();
    m_editable = on;
    m_editor->setEditingOn(on);
    m_editor->setAttribute(Qt::WA_InputMethodEnabled, on);
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_editor->setHorizontalScrollBarPolicy(policy);
    m_editor->setVerticalScrollBarPolicy(policy);
    updateEditButtons();
    if (m_find)
        m_find->setReplaceEnabled(on);
    if (on) {
        m_editor->setFocus();
    } else {
        m_editor->clearFocus();
        // The soft keyboard opened for the program goes with editing.
        if (keyboardHere)
            QGuiApplication::inputMethod()->hide();
    }
    syncInputMethod();
}

// A screen shows the view through a proxy item, which learns whether the
// widget focused inside takes keyboard text only when the focus comes to the
// item. A mode switched or a focus moved inside is told at once: else the
// soft keyboard, asking the screen for the text it edits, finds none and
// takes every key for refused.
void GcodeView::syncInputMethod()
{
    QGraphicsProxyWidget *proxy = window()->graphicsProxyWidget();
    if (!proxy)
        return;
    const QWidget *focus = window()->focusWidget() ? window()->focusWidget() : window();
    proxy->setFlag(QGraphicsItem::ItemAcceptsInputMethod, focus->testAttribute(Qt::WA_InputMethodEnabled));
}

bool GcodeView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_editor || watched == m_rowField))
        syncInputMethod();
    return QSSWidget::eventFilter(watched, event);
}

void GcodeView::updateEditButtons()
{
    for (const int index : kEditingButtons)
        m_buttons[index]->setEnabled(m_editable);
    QTextDocument *document = m_editor->document();
    m_buttons[UndoButton]->setEnabled(m_editable && document->isUndoAvailable());
    m_buttons[RedoButton]->setEnabled(m_editable && document->isRedoAvailable());
}

void GcodeView::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (!m_display)
        return;
    bool ok = false;
    const int row = value.toInt(&ok);
    if (!ok)
        return;
    m_receivedRow = row;
    m_editor->gotoRow(row);
}

void GcodeView::slot_currentRowChanged(int row)
{
    if (m_editor->isRenumbering())
        return;
    {
        const QSignalBlocker blocker(m_rowField);
        m_rowField->setText(QString::number(row));
    }
    if (m_tagId != -1 && service())
        service()->setTagValue(m_tagId, row, 0, 0, true, true, 0, false);
}

void GcodeView::slot_editingFinished()
{
    bool ok = false;
    const int row = m_rowField->text().toInt(&ok, 10);
    if (ok)
        m_editor->gotoRow(row);
}

void GcodeView::sendKey(int key, const QString &text)
{
    const QScopedValueRollback<bool> own(m_ownKey, true);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    m_editor->pressKey(&press);
}

void GcodeView::slot_visibleTagIdChanged(const QVariant &value, int, int)
{
    if (!m_display || m_writingKeyWord)
        return;
    bool ok = false;
    const qint64 word = value.toLongLong(&ok);
    if (!ok)
        return;
    const qint64 before = m_lastKeyWord;
    m_lastKeyWord = word;
    // The echo of the view's own change mark is no key.
    if ((word ^ before) == (qint64(1) << kModifiedBit))
        return;
    const bool second = word & (1 << 11);
    for (int bit = 0; bit <= 10; ++bit) {
        if (!(word & (1 << bit)))
            continue;
        if (!second) {
            const QString text = bit == 10 ? QStringLiteral(".") : QString::number(bit);
            sendKey(bit == 10 ? Qt::Key_Period : Qt::Key_0 + bit, text);
            continue;
        }
        switch (bit) {
        case 0: sendKey(Qt::Key_Down); break;
        case 2: sendKey(Qt::Key_Plus, QStringLiteral("+")); break;
        case 3: sendKey(Qt::Key_Minus, QStringLiteral("-")); break;
        case 4: {
            setEditable(true);
            QEvent request(QEvent::RequestSoftwareInputPanel);
            QCoreApplication::sendEvent(m_editor, &request);
            m_editor->keepRowUncovered();
            break;
        }
        case 6: sendKey(Qt::Key_Up); break;
        case 9: sendKey(Qt::Key_Left); break;
        case 10: sendKey(Qt::Key_Right); break;
        default: break;
        }
    }
}

void GcodeView::setModifiedBit(bool on)
{
    if (m_visibleTagId == -1 || !service())
        return;
    m_writingKeyWord = true;
    if (service()->setTagBit(m_visibleTagId, kModifiedBit, on))
        service()->readTagSync(m_visibleTagId);
    m_writingKeyWord = false;
}

QDateTime GcodeView::stampOf(const QString &path) const
{
    return QFileInfo(path).lastModified();
}

void GcodeView::loadFromFile(const QString &path)
{
    readProgram(path, true);
}

// A program read anew; the change bit is cleared unless the text read is
// one this view saved (its reload after a save, its edits discarded).
void GcodeView::readProgram(const QString &path, bool clearChangeBit)
{
    const QString file = resolve(path, false);
    if (file.isEmpty() || !QFileInfo(file).isFile() || refusedForSize(file))
        return;
    m_timer.stop();
    const QString previous = m_currentFile;
    m_currentFile = file;
    QtLockedFile program(file);
    if (!program.open(QIODevice::ReadOnly)) {
        PANEL_DEBUG << "gcodeview loadFromFile:" << program.errorString();
    } else if (!program.lock(QtLockedFile::ReadLock, false)) {
        // A writer holds it: the text stays, a later tick tries again.
        program.close();
    } else {
        // Never past the bound: a file that grew since it was measured is
        // read on only up to one byte beyond it.
        QByteArray bytes = program.read(qMin(program.size(), kMaxProgramBytes) + 1);
        while (bytes.size() <= kMaxProgramBytes && !program.atEnd()) {
            const QByteArray more = program.read(kMaxProgramBytes + 1 - bytes.size());
            if (more.isEmpty())
                break;
            bytes += more;
        }
        program.unlock();
        program.close();
        if (bytes.size() > kMaxProgramBytes) {
            m_currentFile = previous;
            refusedForSize(file);
        } else {
            QString text = QString::fromUtf8(bytes);
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            m_editor->setPlainText(text);
            m_editor->document()->setModified(false);
            m_editor->gotoRow(m_receivedRow);
            m_lastModified = stampOf(file);
            if (clearChangeBit)
                setModifiedBit(false);
        }
    }
    m_timer.start(1000);
}

// A program past the bound is not read and does not become (or stay) the
// view's program, so no save can put other text in its place.
bool GcodeView::refusedForSize(const QString &file)
{
    const qint64 size = QFileInfo(file).size();
    if (size <= kMaxProgramBytes)
        return false;
    PANEL_DEBUG << "gcodeview: program too large:" << file << size;
    if (file == m_currentFile)
        m_currentFile.clear();
    delete m_sizeMessage;
    auto *box = new QSSMessageBox(QSSMessageBox::Warning, tr("Open File"),
                                  tr("%1 is too large to open: %2 bytes, at most %3.")
                                      .arg(QFileInfo(file).fileName())
                                      .arg(size)
                                      .arg(kMaxProgramBytes),
                                  dialogParent(this));
    box->setObjectName(QStringLiteral("programTooLarge"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_sizeMessage = box;
    box->open();
    return true;
}

void GcodeView::slot_timeout()
{
    if (m_currentFile.isEmpty())
        return;
    const QDateTime stamp = stampOf(m_currentFile);
    if (!stamp.isValid() || stamp == m_lastModified)
        return;
    const bool ownSave = stamp == m_savedStamp;
    if (!m_editor->document()->isModified())
        readProgram(m_currentFile, !ownSave);   // the view's own save keeps its change bit
    else if (ownSave)
        m_lastModified = stamp;   // the view's own save, edited since: nobody else changed it
    else
        askReload(stamp);
}

// A newer file under unsaved edits: the operator chooses, once for that
// file, without stopping the screen.
void GcodeView::askReload(const QDateTime &stamp)
{
    if (m_reloadQuestion)
        return;
    auto *box = new QSSMessageBox(QSSMessageBox::Question, tr("Reload"),
                                  tr("%1 was changed by another program.\nReload it and drop the edits made here?")
                                      .arg(QFileInfo(m_currentFile).fileName()),
                                  dialogParent(this));
    box->setObjectName(QStringLiteral("reloadQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_reloadQuestion = box;
    const QString file = m_currentFile;
    connect(box, &QDialog::finished, this, [this, stamp, file](int result) {
        if (file != m_currentFile)
            return;
        if (result)
            loadFromFile(file);
        else
            m_lastModified = stamp;
    });
    box->open();
}

// Written beside the file and renamed over it: a reader gets the old or the
// new program whole, never half of one.
bool GcodeView::writeProgram(const QString &path, const char *function)
{
    QSaveFile file(path);
    QString text = m_editor->toPlainText();
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        file.write(text.toUtf8());
        ok = file.commit();
    }
    if (ok)
        FileSync::syncFolder(QFileInfo(path).absolutePath());
    else
        PANEL_DEBUG << "gcodeview" << function << file.errorString();
    QToolTip::showText(QCursor::pos(), ok ? tr("Save successful!") : tr("Save failed!"));
    return ok;
}

void GcodeView::slot_save()
{
    if (m_currentFile.isEmpty() || !grantedGoingOn())
        return;
    const QString file = resolve(m_currentFile, true);
    if (file.isEmpty())
        return;
    const bool edited = m_editor->document()->isModified();
    if (!writeProgram(file, "slot_save"))
        return;
    m_editor->document()->setModified(false);
    m_savedStamp = stampOf(file);
    // The controller learns of a change once it is kept.
    if (edited)
        setModifiedBit(true);
}

void GcodeView::slot_saveas()
{
    saveAs();
}

// The text written to a file the operator names; that file's path, empty
// when nothing was written. The view's own program saved so is a save.
QString GcodeView::saveAs()
{
    if (!grantedGoingOn())
        return QString();
    const QString name = QSSFileDialog::getSaveFileName(HMIMetaInfo::mainWidget(), tr("Save File"), m_folder, kFilter,
                                                              programRoots().roots());
    const QString file = resolve(name, true);
    if (file.isEmpty())
        return QString();
    if (file == m_currentFile) {
        slot_save();
        return m_editor->document()->isModified() ? QString() : file;
    }
    return writeProgram(file, "slot_saveas") ? file : QString();
}

QString GcodeView::programName() const
{
    return m_currentFile.isEmpty() ? tr("the program") : QFileInfo(m_currentFile).fileName();
}

// Saves the pending edits (into a new file when the view has none); false
// when they were not saved (no right, no name, a write that failed).
bool GcodeView::saveEdits()
{
    if (!m_currentFile.isEmpty()) {
        slot_save();
    } else if (!saveAs().isEmpty()) {
        m_editor->document()->setModified(false);
    }
    return !m_editor->document()->isModified();
}

// Drops the pending edits: the program as stored shows again (its change
// bit stays: an earlier saved edit is still the controller's news).
void GcodeView::discardEdits()
{
    m_editor->document()->setModified(false);
    if (m_currentFile.isEmpty()) {
        m_editor->setPlainText(QString());
        return;
    }
    // A file that cannot be read now is read at the next tick.
    m_lastModified = QDateTime();
    readProgram(m_currentFile, false);
}

// Asked before unsaved edits would be left behind; true once there are
// none left (saved or discarded), false when the operator stays with them.
bool GcodeView::settleEdits(const QString &stayText)
{
    if (!m_editor->document()->isModified())
        return true;
    // A second question while one is open (a switch asked for meanwhile) stays.
    if (m_editsQuestion)
        return false;
    int answer = UnsavedEditsQuestion::Stay;
    {
        UnsavedEditsQuestion question(programName(), stayText, dialogParent(this));
        m_editsQuestion = &question;
        answer = question.exec();
    }
    // A program the controller named meanwhile is taken up once this is settled.
    if (!m_namedProgram.isEmpty())
        QMetaObject::invokeMethod(this, [this] { openNamedProgram(std::exchange(m_namedProgram, QString())); },
                                  Qt::QueuedConnection);
    if (answer == UnsavedEditsQuestion::Save)
        return saveEdits();
    if (answer == UnsavedEditsQuestion::Discard) {
        discardEdits();
        return true;
    }
    return false;
}

bool GcodeView::mayLeaveScreen()
{
    return settleEdits(tr("Stay"));
}

void GcodeView::slot_open()
{
    if (!grantedGoingOn())
        return;
    const QString name = QSSFileDialog::getOpenFileName(HMIMetaInfo::mainWidget(), tr("Open File"), m_folder, kFilter,
                                                              programRoots().roots());
    const QString file = resolve(name, false);
    if (file.isEmpty() || refusedForSize(file) || !settleEdits(tr("Cancel")))
        return;
    m_folder = QFileInfo(file).absolutePath();
    loadFromFile(file);
    writePathTag(m_fileTagId, m_currentFile);
}

void GcodeView::slot_fileTagIdChanged(const QVariant &value, int, int)
{
    if (!m_display)
        return;
    openNamedProgram(value.toString().trimmed());
}

void GcodeView::openNamedProgram(const QString &path)
{
    const QString file = resolve(path, false);
    if (!m_display || file.isEmpty() || !QFileInfo(file).isFile())
        return;
    if (m_editor->document()->isModified())
        askBeforeNamedProgram(file);
    else
        loadFromFile(file);
}

// The controller names a program while edits are pending: asked without
// stopping the screen; the program named last is the one opened (after a
// question already open, once that is answered).
void GcodeView::askBeforeNamedProgram(const QString &file)
{
    m_namedProgram = file;
    if (m_editsQuestion)
        return;
    auto *box = new UnsavedEditsQuestion(programName(), tr("Cancel"), dialogParent(this));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_editsQuestion = box;
    connect(box, &QDialog::finished, this, [this](int answer) {
        const QString named = m_namedProgram;
        m_namedProgram.clear();
        if (answer == UnsavedEditsQuestion::Stay
            || (answer == UnsavedEditsQuestion::Save && !saveEdits()))
            return;
        loadFromFile(named);
    });
    box->open();
}

void GcodeView::slot_copy()
{
    if (!granted())
        return;
    CopyDialog dialog({ QStringLiteral("*.nc"), QStringLiteral("*.cnc"), QStringLiteral("*.gcode") }, programFolder(),
                      HMIMetaInfo::mainWidget());
    dialog.exec();
}

void GcodeView::slot_undo()
{
    if (m_editable)
        m_editor->undo();
}

void GcodeView::slot_redo()
{
    if (m_editable)
        m_editor->redo();
}

void GcodeView::slot_edit()
{
    if (granted())
        setEditable(!m_editable);
}

void GcodeView::slot_add()
{
    if (m_editable && granted())
        sendKey(Qt::Key_Return, QStringLiteral("\r"));
}

void GcodeView::slot_backspace()
{
    if (m_editable && granted())
        sendKey(Qt::Key_Backspace);
}

void GcodeView::slot_clear()
{
    if (!m_editable || !granted())
        return;
    // One step of the editor's history: Undo brings the program back, and
    // the program stays edited (leaving asks first).
    QTextCursor all(m_editor->document());
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    m_editor->setTextCursor(all);
    slot_currentRowChanged(0);
}

void GcodeView::slot_copySelected()
{
    granted();
}

void GcodeView::slot_paste()
{
    if (m_editable)
        granted();
}

void GcodeView::slot_up()
{
    sendKey(Qt::Key_Up);
}

void GcodeView::slot_down()
{
    sendKey(Qt::Key_Down);
}

void GcodeView::slot_replace()
{
    if (!granted())
        return;
    if (!m_find) {
        m_find = new FindReplaceDialog(HMIMetaInfo::mainWidget());
        connect(m_find, &FindReplaceDialog::findNext, m_editor, &GCodeEditor::slot_findNext);
        connect(m_find, &FindReplaceDialog::replaceNext, m_editor, &GCodeEditor::slot_replaceNext);
        connect(m_find, &FindReplaceDialog::replaceAll, m_editor, &GCodeEditor::slot_replaceAll);
    }
    m_find->setReplaceEnabled(m_editable);
    m_find->showAndFocus();
}

void GcodeView::slot_download()
{
    if (!granted() || m_download || !m_ipDialog || m_ipDialog->exec() != QDialog::Accepted)
        return;
    // The file as stored goes, not unsaved edits.
    m_download = std::make_unique<gcode::Bx300DownLoad>(nullptr, m_ipDialog->ipText(), m_downloadPort);
    connect(m_download.get(), &gcode::Bx300DownLoad::finished, this, &GcodeView::downloadFinished);
    QString error;
    if (!m_download->start(m_currentFile, &error))
        downloadFinished(false, error);
}

void GcodeView::downloadFinished(bool ok, const QString &error)
{
    m_download.release()->deleteLater();
    auto *box = new QSSMessageBox(ok ? QSSMessageBox::Information : QSSMessageBox::Warning, tr("download"),
                                  ok ? tr("DownLoad successful") : error, dialogParent(this));
    box->setObjectName(QStringLiteral("downloadResult"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
