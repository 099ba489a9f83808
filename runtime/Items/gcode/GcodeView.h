#ifndef GCODEVIEW_H
#define GCODEVIEW_H

#include "FindReplaceDialog.h"
#include "IpAddrDialog.h"
#include "QSSWidget.h"
#include "UnsavedEditsQuestion.h"

#include <QBitArray>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <memory>

class AllowedRoots;
namespace gcode {
class Bx300DownLoad;
}
class FlowLayout;
class GCodeEditor;
class QSSLineEdit;
class QSSMessageBox;
class QSSPushButton;

// The G-code view of a screen (class id 44): a CNC program of the program
// folder or a disk, edited on the panel and sent to the controller. Three
// tags tie it to the controller: the current row (both ways), the program's
// path, and a key word through which the controller types into the editor
// and learns from bit 12 that the program changed. Paths stay inside the
// program folder and the mounted disks; opening, saving, copying and
// editing need the view's right.
//
// Outside edit mode nothing changes the program: editing keys are dropped
// and the editing buttons are off. In edit mode each edit needs the right
// at that moment (the logon is offered). Bit 12 is set only when an edit is
// saved. Unsaved edits are never left behind unasked: leaving the screen,
// opening another program or the controller naming one asks first.
// Programs above kMaxProgramBytes are refused with a message, never read.
class GcodeView : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)
    Q_PROPERTY(int fileTagId READ fileTagId WRITE setFileTagId)
    Q_PROPERTY(int visibleTagId READ visibleTagId WRITE setVisibleTagId)
    Q_PROPERTY(int authorizationId READ authorizationId WRITE setAuthorizationId)
    Q_PROPERTY(bool display READ display WRITE setDisplay)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)
    Q_PROPERTY(QBitArray buttonStatus READ buttonStatus WRITE setButtonStatus)

public:
    enum Button {
        OpenButton, SaveButton, SaveAsButton, ClearButton, UndoButton, RedoButton, CopyButton, PasteButton,
        FindButton, CopyFilesButton, EditButton, UpButton, DownButton, AddButton, BackspaceButton, DownloadButton,
        ButtonCount
    };
    static constexpr int kModifiedBit = 12;
    // The largest program the view opens: what a download can send.
    static constexpr qint64 kMaxProgramBytes = 0x500000;

    explicit GcodeView(QWidget *parent = nullptr);
    ~GcodeView() override;

    int tagId() const { return m_tagId; }
    void setTagId(int id) { m_tagId = id; }
    int fileTagId() const { return m_fileTagId; }
    void setFileTagId(int id) { m_fileTagId = id; }
    int visibleTagId() const { return m_visibleTagId; }
    void setVisibleTagId(int id) { m_visibleTagId = id; }
    int authorizationId() const { return m_authorizationId; }
    void setAuthorizationId(int id) { m_authorizationId = id; }
    bool display() const { return m_display; }
    void setDisplay(bool on) { m_display = on; }
    QString viewStyleSheet() const { return m_styleSheet; }
    void setViewStyleSheet(const QString &sheet);
    QBitArray buttonStatus() const { return m_buttonStatus; }
    void setButtonStatus(const QBitArray &status);
    static QBitArray defaultButtonStatus();

    // The folder of the controller's programs, as this machine has it.
    static QString programFolder();
    // The program folder and the mounted disks, taken anew at each use.
    static AllowedRoots programRoots();

    void loadFromFile(const QString &path);
    void setEditable(bool on);
    // Before the screen is left: true when no edits are pending, or the
    // operator saved or discarded them; false when he stays.
    bool mayLeaveScreen() override;
    bool isEditable() const { return m_editable; }

    GCodeEditor *editor() const { return m_editor; }
    QSSLineEdit *rowField() const { return m_rowField; }
    QSSPushButton *button(int index) const { return m_buttons.value(index); }
    QString currentFile() const { return m_currentFile; }
    gcode::IpAddrDialog *ipDialog() const { return m_ipDialog; }
    // The controller's file-service port (10855); tests use a port of their own.
    void setDownloadPort(quint16 port) { m_downloadPort = port; }
    FindReplaceDialog *findDialog() const { return m_find; }
    UnsavedEditsQuestion *editsQuestion() const { return m_editsQuestion; }

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId);
    void slot_fileTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_visibleTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_editingFinished();
    void slot_currentRowChanged(int row);
    void slot_open();
    void slot_save();
    void slot_saveas();
    void slot_undo();
    void slot_redo();
    void slot_copy();
    void slot_edit();
    void slot_add();
    void slot_backspace();
    void slot_clear();
    void slot_copySelected();
    void slot_paste();
    void slot_replace();
    void slot_up();
    void slot_down();
    void slot_download();
    void slot_timeout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar(FlowLayout *flow);
    bool granted() const;
    bool grantedGoingOn() const;
    QString resolve(const QString &path, bool mayBeNew) const;
    void readProgram(const QString &path, bool clearChangeBit);
    bool refusedForSize(const QString &file);
    bool writeProgram(const QString &path, const char *function);
    QString saveAs();
    bool saveEdits();
    void discardEdits();
    bool settleEdits(const QString &stayText);
    void openNamedProgram(const QString &path);
    void askBeforeNamedProgram(const QString &file);
    QString programName() const;
    void sendKey(int key, const QString &text = QString());
    void updateEditButtons();
    void syncInputMethod();
    void setModifiedBit(bool on);
    void askReload(const QDateTime &stamp);
    void downloadFinished(bool ok, const QString &error);
    QDateTime stampOf(const QString &path) const;

    GCodeEditor *m_editor;
    QSSLineEdit *m_rowField;
    QVector<QSSPushButton *> m_buttons;
    QTimer m_timer;
    QString m_currentFile;
    QString m_folder;
    QString m_styleSheet;
    QBitArray m_buttonStatus;
    QDateTime m_lastModified;
    QDateTime m_savedStamp;
    QPointer<gcode::IpAddrDialog> m_ipDialog;
    QPointer<FindReplaceDialog> m_find;
    QPointer<QSSMessageBox> m_reloadQuestion;
    QPointer<QSSMessageBox> m_sizeMessage;
    QPointer<UnsavedEditsQuestion> m_editsQuestion;
    QString m_namedProgram;
    std::unique_ptr<gcode::Bx300DownLoad> m_download;
    quint16 m_downloadPort;
    int m_tagId = -1;
    int m_fileTagId = -1;
    int m_visibleTagId = -1;
    int m_authorizationId = -1;
    int m_receivedRow = 0;
    qint64 m_lastKeyWord = 0;
    bool m_display = false;
    bool m_editable = false;
    bool m_writingKeyWord = false;
    bool m_ownKey = false;
};

#endif
