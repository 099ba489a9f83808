/*
 * Puts a document policy between the text browser and everything it is asked to open. showPath and
 * setSource ask the policy before moving to a page, and loadResource asks again for each page,
 * picture and style sheet the browser then loads, so a step through the history is checked too. A
 * refused name is turned into a URL of a private scheme that carries the verdict and the name in
 * its path; loadResource later builds the page from that URL alone. The policy set last answers
 * all these questions.
 */
#include "HtmlBrowser.h"

#include "PanelDebug.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QUrl>

namespace {

// The pages saying why something is not shown: the verdict, then the name as given.
const QString kRefusalScheme = QStringLiteral("panel-refused");
// Beside the policy's verdicts: the tag naming the document has no value yet.
constexpr int kNoDocumentYet = -1;

// An unknown type counts as a page, so it is judged by the page rule and, when refused, answered
// with a readable page.
bool isPageRequest(int type)
{
    return type == QTextDocument::UnknownResource || type == QTextDocument::HtmlResource
        || type == QTextDocument::MarkdownResource;
}

} // namespace

HtmlBrowser::HtmlBrowser(QWidget *parent)
    : QSSTextBrowser(parent)
{
    // A link to another scheme is not handed to the desktop; it arrives in setSource like the
    // others and gets the policy's answer.
    setOpenExternalLinks(false);
}

bool HtmlBrowser::isRefusal(const QUrl &url)
{
    return url.scheme() == kRefusalScheme;
}

QString HtmlBrowser::refusedName(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    // Cut at the first slash only, so slashes within the name survive: "5//mnt/a.txt" gives
    // "/mnt/a.txt".
    return isRefusal(url) ? path.mid(path.indexOf(QLatin1Char('/')) + 1) : QString();
}

QString HtmlBrowser::pathOf(const QUrl &url) const
{
    // From the page /docs/a/index.html the link ../b.html gives /docs/b.html. On a refusal page
    // the source is no local file, so a relative name is passed on as it stands.
    if (url.isRelative() && source().isLocalFile())
        return source().resolved(url).toLocalFile();
    if (url.isLocalFile())
        return url.toLocalFile();
    // Relative, with no page shown yet: from the project folder.
    return url.scheme().isEmpty() && url.host().isEmpty() ? url.path(QUrl::FullyDecoded) : QString();
}

bool HtmlBrowser::showPath(const QString &path)
{
    const DocumentPolicy::Decision decision = m_policy.page(path);
    if (decision.verdict != DocumentPolicy::Allowed) {
        refuse(decision.verdict, path);
        return false;
    }
    // The base method is called because the choice is already made; the file opened is the one the
    // policy returned, not the path as given.
    QSSTextBrowser::setSource(QUrl::fromLocalFile(decision.file));
    return true;
}

void HtmlBrowser::setSource(const QUrl &name)
{
    // pathOf finds no path in a refusal URL, so without this branch the policy would be asked
    // about an empty name and the reason first given would be lost.
    if (isRefusal(name)) {
        QSSTextBrowser::setSource(name);
        return;
    }
    const DocumentPolicy::Decision decision = m_policy.page(pathOf(name));
    if (decision.verdict != DocumentPolicy::Allowed) {
        refuse(decision.verdict, name.isLocalFile() ? m_policy.shownName(name.toLocalFile()) : name.toString());
        return;
    }
    QUrl url = QUrl::fromLocalFile(decision.file);
    // The URL made from the file has no fragment; it is put back so that a link such as #part
    // still jumps to its place.
    url.setFragment(name.fragment());
    QSSTextBrowser::setSource(url);
}

void HtmlBrowser::showNoDocumentYet()
{
    QUrl page;
    page.setScheme(kRefusalScheme);
    // The name after the slash is empty, so refusedName gives an empty text. This page does not
    // pass through refuse and leaves the refusal count as it is.
    page.setPath(QString::number(kNoDocumentYet) + QLatin1Char('/'), QUrl::DecodedMode);
    QSSTextBrowser::setSource(page);
}

void HtmlBrowser::refuse(DocumentPolicy::Verdict verdict, const QString &name)
{
    ++m_refused;
    PANEL_DEBUG << "not a document shown, verdict" << verdict << ":" << name;
    QSSTextBrowser::setSource(refusalUrl(verdict, name));
}

QUrl HtmlBrowser::refusalUrl(DocumentPolicy::Verdict verdict, const QString &name)
{
    QUrl page;
    page.setScheme(kRefusalScheme);
    // Decoded mode keeps a %, ? or # in the name as plain characters of the path; the readers take
    // it back fully decoded.
    page.setPath(QString::number(verdict) + QLatin1Char('/') + name, QUrl::DecodedMode);
    return page;
}

QString HtmlBrowser::refusalPage(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    const int verdict = path.left(path.indexOf(QLatin1Char('/'))).toInt();
    // Escaped before it is put into the page, so a name containing < or & is displayed and not
    // read as markup.
    const QString name = QStringLiteral("<b>%1</b>").arg(refusedName(url).toHtmlEscaped());
    QString title;
    QString text;
    switch (verdict) {
    case kNoDocumentYet:
        title = tr("No document yet");
        text = tr("The document is shown once its name has been read from the controller.");
        break;
    case DocumentPolicy::NotFound:
        title = tr("Document not found");
        text = tr("%1 does not exist or cannot be read.").arg(name);
        break;
    case DocumentPolicy::TooLarge:
        title = tr("Document too large");
        text = tr("%1 is larger than %2 MB and is not shown.").arg(name).arg(DocumentPolicy::MaxBytes / (1024 * 1024));
        break;
    default:
        title = tr("Not a document");
        text = tr("%1 is not a document and is not shown. Pages, texts and pictures are shown from the "
                  "documents folder and from the disks only.")
                   .arg(name);
        break;
    }
    return QStringLiteral("<html><body><h2>%1</h2><p>%2</p></body></html>").arg(title.toHtmlEscaped(), text);
}

QVariant HtmlBrowser::textPage(const QString &file)
{
    QFile text(file);
    if (!text.open(QIODevice::ReadOnly))
        return QString();
    // At most MaxBytes are read, and the text is escaped, so HTML inside a text file appears as
    // its source.
    return QStringLiteral("<html><body><pre>%1</pre></body></html>")
        .arg(QString::fromUtf8(text.read(DocumentPolicy::MaxBytes)).toHtmlEscaped());
}

QString HtmlBrowser::picturePage(const QString &file)
{
    // The browser asks for this image through loadResource again, where it is judged as a picture.
    return QStringLiteral("<html><body><img src=\"%1\"/></body></html>")
        .arg(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toHtmlEscaped());
}

QVariant HtmlBrowser::loadResource(int type, const QUrl &name)
{
    if (isRefusal(name))
        return isPageRequest(type) ? QVariant(refusalPage(name)) : QVariant(QByteArray(""));
    const QString path = pathOf(name);
    DocumentPolicy::Decision decision;
    if (isPageRequest(type))
        decision = m_policy.page(path);
    else if (type == QTextDocument::ImageResource)
        decision = m_policy.resource(path, DocumentPolicy::Picture);
    else if (type == QTextDocument::StyleSheetResource)
        decision = m_policy.resource(path, DocumentPolicy::StyleSheet);
    if (decision.verdict != DocumentPolicy::Allowed) {
        ++m_refused;
        PANEL_DEBUG << "resource refused:" << m_policy.shownName(path);
        // A page of history that is no document any more says so; a picture
        // or style sheet is left out. Not a null value: the document would
        // read the file itself.
        return isPageRequest(type) ? QVariant(refusalPage(refusalUrl(decision.verdict, m_policy.shownName(path))))
                                   : QVariant(QByteArray(""));
    }
    // The kind found by the policy decides here, not the type asked for; pages of other kinds go
    // to the base class below.
    if (isPageRequest(type) && decision.kind == DocumentPolicy::Text)
        return textPage(decision.file);
    if (isPageRequest(type) && decision.kind == DocumentPolicy::Picture)
        return picturePage(decision.file);
    return QSSTextBrowser::loadResource(type, QUrl::fromLocalFile(decision.file));
}
