/*
 * Reads the script library's text on demand and cuts out the section for a script name. program()
 * loads, searches and caches under one lock, so threads asking at once share a single text and
 * section table.
 */
#include "ScriptLibrary.h"

#include "PanelDebug.h"

#include <QFile>
#include <QTextStream>

ScriptLibrary::ScriptLibrary(const QString &path)
    : m_path(path)
{
}

bool ScriptLibrary::loadLocked()
{
    // Empty text stands for not loaded, so a failed or empty read is tried again at the next
    // program().
    if (!m_text.isEmpty())
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        PANEL_DEBUG << "script library" << m_path << "not read:" << file.error();
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    m_text = in.readAll();
    return !m_text.isEmpty();
}

bool ScriptLibrary::isLoaded()
{
    QMutexLocker guard(&m_lock);
    return !m_text.isEmpty();
}

QString ScriptLibrary::program(const QString &name)
{
    QMutexLocker guard(&m_lock);
    loadLocked();
    const auto cached = m_sections.constFind(name);
    if (cached != m_sections.constEnd())
        return cached.value();
    const QString marker = QStringLiteral("//##%1##").arg(name);
    const int start = m_text.indexOf(marker);
    // Not cached: a name asked for before the text could be read must be searched again later.
    if (start < 0)
        return m_text;
    const int end = m_text.indexOf(QLatin1String("//##"), start + marker.size());
    const QString section = m_text.mid(start, end < 0 ? -1 : end - start);
    m_sections.insert(name, section);
    return section;
}
