#ifndef PROJECTSECTIONWRITER_H
#define PROJECTSECTIONWRITER_H

#include "AlarmConfigRecord.h"
#include "AlarmViewConfig.h"
#include "ProjectFileWriter.h"

struct ProjectSettings;
struct TextGraphTables;
class TagIdResolver;

// Writes the project settings ":/0.sr", the hot keys ":/key.dat" and the
// text and graphic lists ":/textgraph.dat" from the description's "project"
// object, through the runtime's own record classes (see README.md).
class ProjectSectionWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;

    // The three files' bytes for a whole description (empty when the
    // description has no such part).
    static bool buildSettings(const QJsonObject &description, QByteArray &out, QString *error);
    static bool buildHotKeys(const QJsonObject &project, QByteArray &out, QString *error);
    static bool buildTextGraph(const QJsonObject &project, QByteArray &out, QString *error);
    // The alarm classes, group and grade names, and the alarm views' model settings.
    static AlarmConfigRecord alarmConfigOf(const QJsonObject &project);
    static QList<AlarmViewConfig> alarmViewsOf(const QJsonValue &views);

private:
    static bool readSettingsBlock(const QJsonValue &value, ProjectSettings *settings, QString *error);
    static bool readIdLists(const QJsonObject &description, ProjectSettings *settings, QString *error);
    static bool readTables(const QJsonObject &project, const TagIdResolver &tags, ProjectSettings *settings,
                           QString *error);
    static bool addBoundScreenTags(const QJsonObject &description, const TagIdResolver &tags,
                                   ProjectSettings *settings, QString *error);
    static bool readEvents(const QJsonValue &value, ProjectSettings *settings, QString *error);
    static bool readListGroup(const QJsonValue &value, bool textList, TextGraphTables *tables, QString *error);
};

#endif
