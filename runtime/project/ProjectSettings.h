#ifndef PROJECTSETTINGS_H
#define PROJECTSETTINGS_H

#include "EventConnectionRecord.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

// The contents of the project settings resource ":/0.sr".
struct ProjectSettings
{
    // The settings block: (key, value) pairs in file order ("Version",
    // "NewVersion", "DeviceType", "IsRotate", "ScreenSize", "StartLanguage",
    // "StartStyle"; others are kept and ignored).
    QList<QPair<QString, QVariant>> settings;
    QMap<QString, QFont> languageFonts;
    QMap<QString, QString> languageCodes;     // language name -> i18n code
    QList<int> screenIds;                     // the first is the default start screen
    QList<int> popupScreenIds;
    QList<int> jobIds;
    QList<int> tagIds;
    QList<int> analogAlarmIds;
    QList<int> discreteAlarmIds;
    QList<int> dataLogIds;
    QList<int> alarmLogIds;
    QList<int> alwaysActiveTagIds;            // handed to the tag service
    QHash<int, QList<int>> screenTagIds;      // screen id -> its tags, for the tag service
    QList<EventConnectionRecord> events;
    QVariant alarmConfig;
    QByteArray alarmViewConfig;
    QMap<int, QString> languageNumbers;
    QMap<int, QString> styleNumbers;
    QMap<int, bool> alarmEnable;              // system alarm id -> raised or not
    QList<int> boundScreenIds;
    QHash<QString, int> scriptEngines;        // script name -> engine 0..3
};

// Reads and writes ":/0.sr": one stream holding the settings block (a byte
// array of (QString, QVariant) pairs up to its end), then the lists and
// tables in the order of ProjectSettings. Counts are never trusted.
class ProjectSettingsFile
{
public:
    ProjectSettingsFile() = delete;

    // False when the data are damaged (a count beyond the data, a truncated
    // item, a value of an unexpected type): `settings` then holds everything
    // read whole before the damage and `where` names the item that failed.
    // Data that end between two items (files of older tools) are not damage.
    static bool read(const QByteArray &bytes, ProjectSettings *settings, QString *where = nullptr);
    static QByteArray write(const ProjectSettings &settings);

private:
    static bool readSettingsBlock(const QByteArray &block, ProjectSettings *settings);
};

#endif
