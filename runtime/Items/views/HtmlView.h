#ifndef HTMLVIEW_H
#define HTMLVIEW_H

#include "FindDialog.h"
#include "QSSWidget.h"

#include <QPointer>
#include <QUrl>

class HtmlBrowser;
class QSSLineEdit;
class QSSPushButton;

// The HTML view of a screen (class id 43): local HTML pages with back and
// forward, a field with the page's path, a file choice and a search. A tag
// bound to `fileTagId` names the page to show (followed while the screen is
// shown); a page the operator chooses, or types into the path field, is
// written back into it. Only documents are shown (DocumentPolicy: the
// project's documents folder and the disks); for anything else the view
// says why it is not shown. Relative paths are taken from the project
// folder.
class HtmlView : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(int fileTagId READ fileTagId WRITE setFileTagId)
    Q_PROPERTY(bool display READ display WRITE setDisplay)
    Q_PROPERTY(QString styleSheet READ viewStyleSheet WRITE setViewStyleSheet)

public:
    explicit HtmlView(QWidget *parent = nullptr);
    ~HtmlView() override;

    int fileTagId() const { return m_fileTagId; }
    void setFileTagId(int id) { m_fileTagId = id; }
    bool display() const { return m_display; }
    void setDisplay(bool on) { m_display = on; }
    QString viewStyleSheet() const { return m_styleSheet; }
    void setViewStyleSheet(const QString &sheet);

    QString currentFile() const { return m_currentFile; }
    QString currentFolder() const { return m_currentFolder; }
    HtmlBrowser *browser() const { return m_browser; }
    QSSLineEdit *pathField() const { return m_path; }
    FindDialog *findDialog() const { return m_find; }

public slots:
    void slot_fileTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_choosePath();
    void slot_find();
    void slot_sourceChanged(const QUrl &src);
    void slot_findNext(const QString &text, bool backward, bool caseSensitive, bool wholeWords);
    // The path typed into the path field (Enter).
    void slot_addressEntered();

private:
    QSSPushButton *rowButton(const QString &objectName, const QString &icon);
    // Shows `path` when it is a document, else the page saying why; true
    // when shown.
    bool showFile(const QString &path);
    // A file the operator chose or typed: shown, and written into the tag
    // when it is a document.
    void takeChoice(const QString &name);

    HtmlBrowser *m_browser;
    QSSLineEdit *m_path;
    QPointer<FindDialog> m_find;
    QString m_currentFile;
    // Empty: the project's documents folder.
    QString m_currentFolder;
    QString m_styleSheet;
    int m_fileTagId = -1;
    bool m_display = false;
};

#endif
