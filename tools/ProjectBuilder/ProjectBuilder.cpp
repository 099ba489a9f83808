/*
 * Builds a project folder by handing one description to a fixed list of writers in turn. Some
 * writers put files or tables straight into the folder, others add resources to a shared bundle,
 * which is written out once after the last of them. Building from a file only adds reading,
 * parsing and setting the folder for pictures and documents before it joins the same path. The
 * first failure stops the build, and what was written by then stays in the folder.
 */
#include "ProjectBuilder.h"

#include "AlarmFileWriter.h"
#include "ConnectFileWriter.h"
#include "DescriptionShape.h"
#include "EntryTableWriter.h"
#include "ImageFileWriter.h"
#include "LogConfigWriter.h"
#include "MqttTableWriter.h"
#include "MailFileWriter.h"
#include "IotFileWriter.h"
#include "RemoteDBTableWriter.h"
#include "ProjectSectionWriter.h"
#include "RecipeTableWriter.h"
#include "ReportTableWriter.h"
#include "ResourceBundle.h"
#include "RuntimeIniFileWriter.h"
#include "ScreenFileWriter.h"
#include "ScriptLibraryWriter.h"
#include "StyleSheetWriter.h"
#include "JobFileWriter.h"
#include "TrendFileWriter.h"
#include "TagFileWriter.h"
#include "TranslationWriter.h"
#include "UserTableWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

// The order here is the order in which build runs the writers.
ProjectBuilder::ProjectBuilder()
{
    m_writers.push_back(std::make_unique<ConnectFileWriter>());
    m_writers.push_back(std::make_unique<TagFileWriter>());
    m_writers.push_back(std::make_unique<AlarmFileWriter>());
    m_writers.push_back(std::make_unique<LogConfigWriter>());
    m_writers.push_back(std::make_unique<UserTableWriter>());
    m_writers.push_back(std::make_unique<RecipeTableWriter>());
    m_writers.push_back(std::make_unique<ReportTableWriter>());
    m_writers.push_back(std::make_unique<ProjectSectionWriter>());
    m_writers.push_back(std::make_unique<ScreenFileWriter>());
    m_writers.push_back(std::make_unique<TranslationWriter>());
    m_writers.push_back(std::make_unique<ScriptLibraryWriter>());
    m_writers.push_back(std::make_unique<JobFileWriter>());
    m_writers.push_back(std::make_unique<TrendFileWriter>());
    m_writers.push_back(std::make_unique<RuntimeIniFileWriter>());
    m_writers.push_back(std::make_unique<EntryTableWriter>());
    m_writers.push_back(std::make_unique<StyleSheetWriter>());
    m_writers.push_back(std::make_unique<MqttTableWriter>());
    m_writers.push_back(std::make_unique<RemoteDBTableWriter>());
    m_writers.push_back(std::make_unique<MailFileWriter>());
    m_writers.push_back(std::make_unique<IotFileWriter>());
    auto images = std::make_unique<ImageFileWriter>();
    // The plain pointer is taken before the move empties the unique_ptr. The object stays owned by
    // m_writers, so the pointer is valid as long as the builder lives.
    m_images = images.get();
    m_writers.push_back(std::move(images));
    // The same class serves a second time, with "documents" in place of its default arguments.
    auto documents = std::make_unique<ImageFileWriter>(QStringLiteral("documents"), QStringLiteral("documents"));
    m_documents = documents.get();
    m_writers.push_back(std::move(documents));
}

ProjectBuilder::~ProjectBuilder() = default;

bool ProjectBuilder::build(const QJsonObject &description, const QString &projectFolder, QString *error) const
{
    // The shape is checked before the folder is created, so a malformed description leaves nothing
    // on disk.
    if (!DescriptionShape::check(description, error))
        return false;
    if (!QDir().mkpath(projectFolder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(projectFolder);
        return false;
    }
    ResourceBundle bundle;
    // The writers receive this extended copy, not the caller's description, so texts that come
    // from recipes are there for every one of them.
    const QJsonObject full = RecipeTableWriter::withRecipeTexts(description);
    for (const std::unique_ptr<ProjectFileWriter> &writer : m_writers) {
        if (!writer->write(full, projectFolder, bundle, error))
            return false;
    }
    // Without any resource no bundle file is written, and the build still counts as done.
    if (bundle.isEmpty())
        return true;
    // The plain copies come first; if they fail, the binary bundle is not written.
    if (!m_plainResourceFolder.isEmpty() && !bundle.writePlain(m_plainResourceFolder, error))
        return false;
    return bundle.writeBinary(QDir(projectFolder).filePath(QLatin1String(ResourceBundle::FileName)), error);
}

// Although const, this changes the base folder of the two image writers, which it reaches through
// pointers. The folder stays set for later calls of build.
bool ProjectBuilder::buildFromFile(const QString &descriptionPath, const QString &projectFolder,
                                   QString *error) const
{
    QFile file(descriptionPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(descriptionPath, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Catches text that is not JSON as well as valid JSON whose root is an array.
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1: %2 at offset %3")
                         .arg(descriptionPath, parseError.errorString())
                         .arg(parseError.offset);
        return false;
    }
    // Relative paths thus start at the description's own folder, not the working directory, and a
    // folder given earlier through setDescriptionFolder is replaced.
    m_images->setBaseFolder(QFileInfo(descriptionPath).absolutePath());
    m_documents->setBaseFolder(QFileInfo(descriptionPath).absolutePath());
    return build(document.object(), projectFolder, error);
}

// Call this before build; both image writers must get the same folder.
void ProjectBuilder::setDescriptionFolder(const QString &folder)
{
    m_images->setBaseFolder(folder);
    m_documents->setBaseFolder(folder);
}
