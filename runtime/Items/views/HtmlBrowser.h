#ifndef HTMLBROWSER_H
#define HTMLBROWSER_H

#include "AllowedRoots.h"
#include "QSSTextBrowser.h"

// The text browser of the HTML view: it shows pages, follows links and
// loads pictures and style sheets only from files inside its roots (the
// project folder and the disks); other files, schemes and addresses are
// refused (a refused link leaves the page as it is, a refused picture is
// not drawn). Nothing is run: a page's scripts are never executed.
class HtmlBrowser : public QSSTextBrowser
{
    Q_OBJECT

public:
    explicit HtmlBrowser(QWidget *parent = nullptr);

    void setRoots(const AllowedRoots &roots) { m_roots = roots; }
    const AllowedRoots &roots() const { return m_roots; }
    // The canonical file a link or a path names inside the roots; empty
    // when refused. Relative names are taken from the page shown.
    QString allowedFile(const QUrl &url) const;
    // The same for a path (relative: the project folder's).
    QString allowedPath(const QString &path) const;
    int refusedCount() const { return m_refused; }

    QVariant loadResource(int type, const QUrl &name) override;

public slots:
    void setSource(const QUrl &name) override;

private:
    AllowedRoots m_roots;
    int m_refused = 0;
};

#endif
