#ifndef HTMLBROWSER_H
#define HTMLBROWSER_H

#include "DocumentPolicy.h"
#include "QSSTextBrowser.h"

// The text browser of the HTML view: it shows documents (pages, texts,
// pictures) and follows links, and a page draws pictures and style sheets,
// only as the DocumentPolicy allows. Anything else a tag, a link or a typed
// name points to (another file, scheme or address) is answered with a page
// saying why it is not shown, which Back leaves like any page; a refused
// picture is not drawn. Nothing is run: a page's scripts are never executed.
class HtmlBrowser : public QSSTextBrowser
{
    Q_OBJECT

public:
    explicit HtmlBrowser(QWidget *parent = nullptr);

    void setPolicy(const DocumentPolicy &policy) { m_policy = policy; }
    const DocumentPolicy &policy() const { return m_policy; }
    // Shows the document `path` names (relative: from the project folder),
    // or the page saying why not. True when the document shows.
    bool showPath(const QString &path);
    // The page saying no document is named yet (the tag that names it has
    // not been read): no file is tried.
    void showNoDocumentYet();
    int refusedCount() const { return m_refused; }

    // The pages saying why something is not shown, and what they name.
    static bool isRefusal(const QUrl &url);
    static QString refusedName(const QUrl &url);

    QVariant loadResource(int type, const QUrl &name) override;

public slots:
    void setSource(const QUrl &name) override;

private:
    // The path a link or a resource names: relative ones from the page shown.
    QString pathOf(const QUrl &url) const;
    void refuse(DocumentPolicy::Verdict verdict, const QString &name);
    static QUrl refusalUrl(DocumentPolicy::Verdict verdict, const QString &name);
    static QString refusalPage(const QUrl &url);
    static QVariant textPage(const QString &file);
    static QString picturePage(const QString &file);

    DocumentPolicy m_policy;
    int m_refused = 0;
};

#endif
