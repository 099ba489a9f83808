/*
 * Ties a row of buttons, a path field and the browser together. A page is named by the tag, by the
 * file dialog or by the path field, and each way ends in showFile, which takes a new policy first.
 * A name from the operator is written back to the tag once its page is shown. m_currentFile holds
 * the last name taken and keeps the same name, coming from the tag again, from loading the page
 * twice.
 */
#include "HtmlView.h"

#include "DocumentPolicy.h"
#include "FindDialog.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "HtmlBrowser.h"
#include "PathTag.h"
#include "QSSFileDialog.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QSize kIconSize(24, 24);

} // namespace

HtmlView::HtmlView(QWidget *parent)
    : QSSWidget(parent)
    , m_browser(new HtmlBrowser(this))
    , m_path(new QSSLineEdit(this))
{
    auto *row = new QHBoxLayout;
    QSSPushButton *back = rowButton(QStringLiteral("back"), QStringLiteral(":/images/item_pre_page.png"));
    QSSPushButton *forward = rowButton(QStringLiteral("forward"), QStringLiteral(":/images/item_next_page.png"));
    QSSPushButton *reload = rowButton(QStringLiteral("reload"), QStringLiteral(":/images/item_next_page.png"));
    QSSPushButton *home = rowButton(QStringLiteral("home"), QStringLiteral(":/images/item_next_page.png"));
    // Hidden, though both are connected below like the visible buttons.
    reload->hide();
    home->hide();
    // The page's path; a path typed here (on the soft keyboard) is shown
    // once Enter is pressed, as a chosen file is.
    m_path->setObjectName(QStringLiteral("path"));
    auto *choose = new QSSPushButton(QStringLiteral("..."), this);
    choose->setObjectName(QStringLiteral("choose"));
    choose->setFixedWidth(24);
    QSSPushButton *search = rowButton(QStringLiteral("search"), QStringLiteral(":/images/item_search.png"));
    for (QWidget *widget : { static_cast<QWidget *>(back), static_cast<QWidget *>(forward),
                             static_cast<QWidget *>(reload), static_cast<QWidget *>(home),
                             static_cast<QWidget *>(m_path), static_cast<QWidget *>(choose),
                             static_cast<QWidget *>(search) })
        row->addWidget(widget);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_browser, 1);

    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(reload, &QPushButton::clicked, m_browser, &QTextBrowser::reload);
    connect(home, &QPushButton::clicked, m_browser, &QTextBrowser::home);
    connect(choose, &QPushButton::clicked, this, &HtmlView::slot_choosePath);
    connect(search, &QPushButton::clicked, this, &HtmlView::slot_find);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HtmlView::slot_sourceChanged);
    connect(m_path, &QLineEdit::returnPressed, this, &HtmlView::slot_addressEntered);
}

HtmlView::~HtmlView()
{
    // The dialog's parent is the main widget, so it would outlive this view. If the main widget
    // has already deleted it, the guarded pointer is null and the delete does nothing.
    delete m_find;
}

QSSPushButton *HtmlView::rowButton(const QString &objectName, const QString &icon)
{
    auto *button = new QSSPushButton(QIcon(icon), QString(), this);
    button->setObjectName(objectName);
    button->setIconSize(kIconSize);
    return button;
}

void HtmlView::setViewStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    setStyleSheet(sheet);
}

bool HtmlView::showFile(const QString &path)
{
    // The disks come and go: the folders are taken at each page.
    m_browser->setPolicy(DocumentPolicy::current());
    const bool shown = m_browser->showPath(path);
    // Called directly so that the field shows the page's own name even when the typed text led to
    // the page already shown.
    slot_sourceChanged(m_browser->source());
    return shown;
}

void HtmlView::slot_choosePath()
{
    const DocumentPolicy policy = DocumentPolicy::current();
    // The first choice starts in the documents folder, later ones in the folder of the last chosen
    // file.
    const QString folder = m_currentFolder.isEmpty() ? DocumentPolicy::documentsFolderOf(HMIMetaInfo::projectPath())
                                                     : m_currentFolder;
    const QString name = QSSFileDialog::getOpenFileName(HMIMetaInfo::mainWidget(), tr("Open File"), folder,
                                                        DocumentPolicy::fileFilter(), policy.roots());
    if (name.isEmpty())
        return;
    // Kept before the file is tried, so the folder is remembered even when the file is refused.
    m_currentFolder = QFileInfo(name).absolutePath();
    takeChoice(name);
}

void HtmlView::slot_addressEntered()
{
    const QString typed = m_path->text().trimmed();
    if (typed.isEmpty()) {
        // An emptied field is no request: the name of the page still shown is put back.
        slot_sourceChanged(m_browser->source());
        return;
    }
    takeChoice(typed);
}

void HtmlView::takeChoice(const QString &name)
{
    // A refused name reaches neither the tag nor m_currentFile; the operator sees only the page
    // with the reason.
    if (!showFile(name))
        return;
    // Set before the tag is written: when the written value comes back as a tag change, it equals
    // m_currentFile and is ignored.
    m_currentFile = name;
    writePathTag(m_fileTagId, name);
}

void HtmlView::slot_fileTagIdChanged(const QVariant &value, int, int tagId)
{
    if (!m_display)
        return;
    // A tag with no value of the controller's names no file: before its first
    // read the view says so; a link lost later keeps the page shown.
    HMIService *service = HMIService::getHMIService();
    // Without a service or with a negative tag id there is no link state to ask for, and the value
    // is taken as live.
    const TagLinkState link = service && tagId >= 0 ? service->tagLinkState(tagId) : TagLinkState::Live;
    if (link != TagLinkState::Live) {
        // Once a name has been taken, or a refusal page is already up, nothing changes here, so
        // repeated calls do not load the notice again.
        if (m_currentFile.isEmpty() && !HtmlBrowser::isRefusal(m_browser->source()))
            m_browser->showNoDocumentYet();
        return;
    }
    const QString text = value.toString();
    // An empty value leaves the page in place. If "a.html" is shown, another "a.html" does
    // nothing, while "b.html" loads.
    if (text.isEmpty() || text == m_currentFile)
        return;
    // Also when refused: a tag standing on a name is answered once.
    m_currentFile = text;
    showFile(text);
}

void HtmlView::slot_sourceChanged(const QUrl &src)
{
    // A refused name is repeated in the field, where the operator can correct it. A source that is
    // no local file, such as none at all, clears the field.
    if (HtmlBrowser::isRefusal(src))
        m_path->setText(HtmlBrowser::refusedName(src));
    else
        m_path->setText(src.isLocalFile() ? m_browser->policy().shownName(src.toLocalFile()) : QString());
}

void HtmlView::slot_find()
{
    // Made at the first search and then reused, so findNext is connected once for each dialog.
    if (!m_find) {
        m_find = new FindDialog(HMIMetaInfo::mainWidget());
        connect(m_find, &FindDialog::findNext, this, &HtmlView::slot_findNext);
    }
    m_find->showAndFocus();
}

void HtmlView::slot_findNext(const QString &text, bool backward, bool caseSensitive, bool wholeWords)
{
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWords)
        flags |= QTextDocument::FindWholeWords;
    // The search starts at the text cursor and does not wrap; without a match the cursor stays
    // where it is.
    m_browser->find(text, flags);
}
