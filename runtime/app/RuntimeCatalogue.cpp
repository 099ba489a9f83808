/*
 * Maps a language code to one of two Chinese catalogues in the program's resources and keeps a
 * single translator in step with it. A switch removes the translator, loads the new catalogue and
 * installs it again; m_current is empty while the texts appear as written.
 */
#include "RuntimeCatalogue.h"

#include "PanelDebug.h"

#include <QCoreApplication>
#include <QTranslator>

// Outside any namespace: the macro names the resource's registration function.
static void initRuntimeTranslations()
{
    Q_INIT_RESOURCE(runtimetranslations);
}

RuntimeCatalogue::RuntimeCatalogue(QObject *parent)
    : QObject(parent)
    , m_translator(new QTranslator(this))
{
    initRuntimeTranslations();
}

RuntimeCatalogue::~RuntimeCatalogue()
{
    QCoreApplication::removeTranslator(m_translator);
}

QString RuntimeCatalogue::catalogueFor(const QString &code)
{
    // Codes come as "zh_CN", "zh-TW" or "zh_Hant_TW" from different project versions.
    const QString normal = code.trimmed().replace(QLatin1Char('-'), QLatin1Char('_')).toLower();
    // The character after "zh" must be a separator, so "zh-CN" passes while a longer code such as
    // "zha" gets no catalogue.
    if (!normal.startsWith(QLatin1String("zh")) || (normal.size() > 2 && normal.at(2) != QLatin1Char('_')))
        return QString();
    const bool traditional = normal.contains(QLatin1String("hant")) || normal.endsWith(QLatin1String("_tw"))
        || normal.endsWith(QLatin1String("_hk")) || normal.endsWith(QLatin1String("_mo"));
    return traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
}

QString RuntimeCatalogue::select(const QString &code)
{
    const QString wanted = catalogueFor(code);
    // Qt asks the translator installed last first, so only removing and reinstalling this one
    // brings it back to the top.
    QCoreApplication::removeTranslator(m_translator);
    if (wanted == m_current) {
        // Installed again, above any catalogue installed since.
        if (!m_current.isEmpty())
            QCoreApplication::installTranslator(m_translator);
        return m_current;
    }
    // Cleared before the load, so after a failure the same code differs from m_current and the
    // next call tries again.
    m_current.clear();
    if (wanted.isEmpty())
        return m_current;
    if (!m_translator->load(QStringLiteral(":/runtimetranslations/%1.qm").arg(wanted))) {
        PANEL_WARNING << "no catalogue of the runtime's own texts for" << wanted;
        return m_current;
    }
    QCoreApplication::installTranslator(m_translator);
    m_current = wanted;
    return m_current;
}
