/*
 * Packs the collected files into one Qt binary resource by running the external rcc tool.
 * writeBinary stages the files in a temporary folder through writePlain, lists them in a qrc file
 * and lets rcc write a ".part" file beside the target. Only after ResourceFileValidator accepts
 * that file does it replace the target.
 */
#include "ResourceBundle.h"

#include "ResourceFileValidator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Thirty seconds; a run that takes longer counts as a failure in writeBinary.
constexpr int RccTimeoutMs = 30000;

bool fail(QString *error, const QString &text)
{
    // Callers may pass a null error when they need no message.
    if (error)
        *error = text;
    return false;
}

QByteArray qrcText(const QStringList &names)
{
    QByteArray text = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const QString &name : names) {
        // Catalogues stay uncompressed: the translator reads them in place
        // instead of inflating a copy of each one.
        const QByteArray open = name.endsWith(QLatin1String(".qm")) ? "  <file threshold=\"100\">" : "  <file>";
        text += open + name.toUtf8().toPercentEncoding("/._-") + "</file>\n";
    }
    text += "</qresource>\n</RCC>\n";
    return text;
}

} // namespace

QString ResourceBundle::rccPath()
{
    // The environment is read on each call and wins over the path set at build time. With neither,
    // the bare name "rcc" leaves the search to PATH.
    const QString fromEnvironment = qEnvironmentVariable("PANEL_RCC");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef PANEL_RCC_PATH
    return QStringLiteral(PANEL_RCC_PATH);
#else
    return QStringLiteral("rcc");
#endif
}

bool ResourceBundle::writePlain(const QString &folder, QString *error) const
{
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("cannot create %1").arg(folder));
    const QDir target(folder);
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
        // Names must stay below the folder: filePath returns an absolute name unchanged, and ".."
        // could climb out. The test is for the two dots anywhere, so "a..b" is refused as well.
        if (it.key().contains(QLatin1String("..")) || QDir::isAbsolutePath(it.key()))
            return fail(error, QStringLiteral("bad resource name \"%1\"").arg(it.key()));
        QFile file(target.filePath(it.key()));
        // A name may contain folders, as in "images/a.png", and QFile does not create them itself.
        if (!QDir().mkpath(QFileInfo(file.fileName()).path()))
            return fail(error, QStringLiteral("cannot create the folder of %1").arg(file.fileName()));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return fail(error, QStringLiteral("cannot write %1").arg(file.fileName()));
    }
    return true;
}

bool ResourceBundle::writeBinary(const QString &path, QString *error) const
{
    QTemporaryDir staging;
    if (!staging.isValid())
        return fail(error, QStringLiteral("no temporary folder for the resources"));
    if (!writePlain(staging.path(), error))
        return false;
    // The list lies in the staging folder because rcc resolves its relative file names against the
    // folder of the qrc file.
    QFile qrc(staging.filePath(QStringLiteral("runtime.qrc")));
    if (!qrc.open(QIODevice::WriteOnly) || qrc.write(qrcText(m_files.keys())) < 0)
        return fail(error, QStringLiteral("cannot write the resource list"));
    // Closing flushes the buffered text; rcc, a separate process, could otherwise read an
    // incomplete list.
    qrc.close();

    // Being in the same folder as the target, the partial file can be moved into place by a plain
    // rename.
    const QString partial = path + QStringLiteral(".part");
    QProcess rcc;
    rcc.setProcessChannelMode(QProcess::MergedChannels);
    rcc.start(rccPath(), { QStringLiteral("-binary"), qrc.fileName(), QStringLiteral("-o"), partial });
    // waitForFinished also returns false when the tool could not be started, so a wrong path ends
    // here too, with errorString giving the cause.
    if (!rcc.waitForFinished(RccTimeoutMs) || rcc.exitStatus() != QProcess::NormalExit || rcc.exitCode() != 0) {
        QFile::remove(partial);
        return fail(error, QStringLiteral("%1 failed: %2 %3")
                               .arg(rccPath(), rcc.errorString(), QString::fromLocal8Bit(rcc.readAll())));
    }
    // The runtime and the supervisor refuse a file their check does not
    // pass: such a file never leaves the builder.
    QString refusal;
    if (!ResourceFileValidator::checkFile(partial, &refusal)) {
        QFile::remove(partial);
        return fail(error, QStringLiteral("%1 wrote an unsound resource file: %2").arg(rccPath(), refusal));
    }
    // QFile::rename does not overwrite, so an existing target has to go first.
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        return fail(error, QStringLiteral("cannot move the resource into %1").arg(path));
    return true;
}
