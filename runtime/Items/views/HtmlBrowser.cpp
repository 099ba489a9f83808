#include "HtmlBrowser.h"

#include "PanelDebug.h"

#include <QByteArray>
#include <QFileInfo>
#include <QUrl>

HtmlBrowser::HtmlBrowser(QWidget *parent)
    : QSSTextBrowser(parent)
{
    setOpenExternalLinks(false);
}

QString HtmlBrowser::allowedFile(const QUrl &url) const
{
    const QUrl absolute = url.isRelative() && !source().isEmpty() ? source().resolved(url) : url;
    if (!absolute.isLocalFile() && !absolute.scheme().isEmpty())
        return QString();
    return allowedPath(absolute.isLocalFile() ? absolute.toLocalFile() : absolute.path());
}

QString HtmlBrowser::allowedPath(const QString &path) const
{
    const QString file = m_roots.resolve(path);
    return QFileInfo(file).isFile() ? file : QString();
}

void HtmlBrowser::setSource(const QUrl &name)
{
    const QString file = allowedFile(name);
    if (file.isEmpty()) {
        ++m_refused;
        PANEL_DEBUG << "page refused:" << name.toString();
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    url.setFragment(name.fragment());
    QSSTextBrowser::setSource(url);
}

QVariant HtmlBrowser::loadResource(int type, const QUrl &name)
{
    const QString file = allowedFile(name);
    if (file.isEmpty()) {
        ++m_refused;
        PANEL_DEBUG << "resource refused:" << name.toString();
        // Not a null value: the document would read the file itself.
        return QByteArray("");
    }
    return QSSTextBrowser::loadResource(type, QUrl::fromLocalFile(file));
}
