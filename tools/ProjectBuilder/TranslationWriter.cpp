/*
 * Turns each language of the description into a compiled catalogue in the resource bundle. For
 * every language the texts are written as TS XML into a temporary folder, compiled there by an
 * external lrelease process, and the resulting bytes are read back and added to the bundle. The
 * first failure ends the run, so languages handled before it are already in the bundle.
 */
#include "TranslationWriter.h"

#include "ResourceBundle.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

namespace {

// Waiting time for one lrelease run, so it applies per language and not to the whole set.
constexpr int LreleaseTimeoutMs = 30000;

void writeContext(QXmlStreamWriter &out, const QString &name, const QJsonObject &texts)
{
    out.writeStartElement(QStringLiteral("context"));
    out.writeTextElement(QStringLiteral("name"), name);
    // Object values are separate contexts, which tsText writes after the flat texts, so they are
    // no messages here. An object nested inside such a context is dropped, as tsText goes only one
    // level deep.
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        if (it.value().isObject())
            continue;
        out.writeStartElement(QStringLiteral("message"));
        out.writeTextElement(QStringLiteral("source"), it.key());
        out.writeTextElement(QStringLiteral("translation"), it.value().toString());
        out.writeEndElement();
    }
    out.writeEndElement();
}

// Flat keys are the screens' ("ScreenScene"); an object value is a catalogue
// of its own context (e.g. "AlarmView" for alarm texts and class names).
QByteArray tsText(const QJsonObject &texts)
{
    QByteArray xml;
    QXmlStreamWriter out(&xml);
    out.setAutoFormatting(true);
    out.writeStartDocument();
    out.writeDTD(QStringLiteral("<!DOCTYPE TS>"));
    out.writeStartElement(QStringLiteral("TS"));
    out.writeAttribute(QStringLiteral("version"), QStringLiteral("2.1"));
    writeContext(out, QStringLiteral("ScreenScene"), texts);
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        if (it.value().isObject())
            writeContext(out, it.key(), it.value().toObject());
    }
    out.writeEndElement();
    out.writeEndDocument();
    return xml;
}

} // namespace

QString TranslationWriter::lreleasePath()
{
    // An empty variable counts the same as an unset one.
    const QString fromEnvironment = qEnvironmentVariable("PANEL_LRELEASE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QFileInfo(ResourceBundle::rccPath()).dir().filePath(QStringLiteral("lrelease"));
}

bool TranslationWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle, QString *error)
{
    const QJsonObject languages = description.value(QLatin1String("texts")).toObject();
    // Without texts no temporary folder is made and lrelease need not be installed.
    if (languages.isEmpty())
        return true;
    QTemporaryDir staging;
    if (!staging.isValid())
        return failWith(error, QStringLiteral("no temporary folder for the translations"));
    for (auto it = languages.constBegin(); it != languages.constEnd(); ++it) {
        const QString language = it.key();
        // The name becomes part of the resource path, so "de" gives images/de.qm, while a slash or
        // ".." could lead out of images/.
        if (language.isEmpty() || language.contains(QLatin1Char('/')) || language.contains(QLatin1String("..")))
            return failWith(error, QStringLiteral("bad language name \"%1\"").arg(language));
        // Both file names are reused for each language; opening with WriteOnly truncates the
        // previous source.
        const QString ts = staging.filePath(QStringLiteral("texts.ts"));
        const QString qm = staging.filePath(QStringLiteral("texts.qm"));
        QFile source(ts);
        if (!source.open(QIODevice::WriteOnly) || source.write(tsText(it.value().toObject())) < 0)
            return failWith(error, QStringLiteral("cannot write %1").arg(ts));
        // Closing flushes the buffered text to disk; lrelease, a separate process, could otherwise
        // read an incomplete file.
        source.close();
        QProcess lrelease;
        // Merging stderr into stdout lets the single readAll() below put everything lrelease
        // printed into the error message.
        lrelease.setProcessChannelMode(QProcess::MergedChannels);
        lrelease.start(lreleasePath(), { QStringLiteral("-silent"), ts, QStringLiteral("-qm"), qm });
        // A program that cannot start, a timeout, a crash and a non-zero exit code all end in the
        // same error.
        if (!lrelease.waitForFinished(LreleaseTimeoutMs) || lrelease.exitStatus() != QProcess::NormalExit
            || lrelease.exitCode() != 0)
            return failWith(error, QStringLiteral("%1 failed: %2 %3")
                                       .arg(lreleasePath(), lrelease.errorString(),
                                            QString::fromLocal8Bit(lrelease.readAll())));
        QFile compiled(qm);
        if (!compiled.open(QIODevice::ReadOnly))
            return failWith(error, QStringLiteral("lrelease wrote no %1").arg(qm));
        bundle.add(QStringLiteral("images/%1.qm").arg(language), compiled.readAll());
    }
    return true;
}
