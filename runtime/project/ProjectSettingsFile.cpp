/*
 * Loads and stores the project settings as one stream. Reading walks a table of named items, each
 * with a function that fills one field of ProjectSettings, and stops at the first that fails, so
 * its name can be reported. The settings block and the event connections are byte arrays with
 * streams of their own inside, so their damage reaches the loop as a false return, not through the
 * outer stream's status. Writing has no table and must follow the same order by hand.
 */
#include "ProjectSettings.h"

#include "BoundedStream.h"
#include "ProjectVariantReader.h"
#include "StreamVersion.h"

#include <QBuffer>
#include <QDataStream>
#include <QSize>

#include <functional>

namespace {

// A value of the settings block. The screen size is the one type beyond the
// plain ones the shared variant reader takes.
bool readSettingValue(QDataStream &in, QVariant *value)
{
    QIODevice *device = in.device();
    // The type id has to be read to recognise a size, but the shared reader expects to find it
    // itself, so the position is kept for going back. This needs a seekable device, which the
    // QBuffer of readSettingsBlock is.
    const qint64 start = device->pos();
    quint32 type = 0;
    in >> type;
    if (in.status() == QDataStream::Ok && type == QMetaType::QSize) {
        qint8 isNull = 0;
        qint32 width = 0;
        qint32 height = 0;
        in >> isNull >> width >> height;
        *value = QSize(width, height);
        return in.status() == QDataStream::Ok;
    }
    // Any other type: rewind to the type id and let the shared reader take the whole variant.
    if (in.status() != QDataStream::Ok || !device->seek(start))
        return false;
    return ProjectVariantReader::read(in, value);
}

bool readVariant(QDataStream &in, QVariant *value)
{
    return ProjectVariantReader::read(in, value);
}

bool readEvents(QDataStream &in, QList<EventConnectionRecord> *events)
{
    QVariant block;
    if (!ProjectVariantReader::read(in, &block))
        return false;
    bool damaged = false;
    *events = EventConnectionRecord::readBlock(block.toByteArray(), &damaged);
    // The whole events are already in the list at this point, so they survive even when the item
    // is reported as damaged.
    return !damaged;
}

bool readBytesVariant(QDataStream &in, QByteArray *bytes)
{
    QVariant value;
    if (!ProjectVariantReader::read(in, &value))
        return false;
    *bytes = value.toByteArray();
    return true;
}

// One step of the file: the name reported on failure and the function that reads it, returning
// false on damage.
struct Item
{
    const char *name;
    std::function<bool(QDataStream &)> read;
};

// Builds the step for a field that BoundedStream can read directly. The lambda holds only the
// pointer, so the target must outlive the item.
template <typename T>
Item container(const char *name, T *target)
{
    return Item{ name, [target](QDataStream &in) { return BoundedStream::readOne(in, target); } };
}

} // namespace

bool ProjectSettingsFile::readSettingsBlock(const QByteArray &block, ProjectSettings *settings)
{
    QBuffer buffer;
    buffer.setData(block);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    setProjectStreamVersion(in);
    while (!in.atEnd()) {
        QString key;
        QVariant value;
        in >> key;
        if (in.status() != QDataStream::Ok || !readSettingValue(in, &value))
            return false;
        // Pairs are appended as they come, so file order is kept and a repeated key stays twice.
        settings->settings.append(qMakePair(key, value));
    }
    return true;
}

bool ProjectSettingsFile::read(const QByteArray &bytes, ProjectSettings *settings, QString *where)
{
    *settings = ProjectSettings();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    setProjectStreamVersion(in);
    ProjectSettings &s = *settings;
    // The order here is the file format: moving or inserting an entry shifts all later ones, and
    // write must change with it.
    const Item items[] = {
        { "settings block",
          [&s](QDataStream &stream) {
              QByteArray block;
              stream >> block;
              return stream.status() == QDataStream::Ok && readSettingsBlock(block, &s);
          } },
        container("language fonts", &s.languageFonts),
        container("language codes", &s.languageCodes),
        container("screen ids", &s.screenIds),
        container("popup screen ids", &s.popupScreenIds),
        container("job ids", &s.jobIds),
        container("tag ids", &s.tagIds),
        container("analog alarm ids", &s.analogAlarmIds),
        container("discrete alarm ids", &s.discreteAlarmIds),
        container("data log ids", &s.dataLogIds),
        container("alarm log ids", &s.alarmLogIds),
        container("always active tag ids", &s.alwaysActiveTagIds),
        container("screen tag ids", &s.screenTagIds),
        { "event connections", [&s](QDataStream &stream) { return readEvents(stream, &s.events); } },
        { "alarm configuration", [&s](QDataStream &stream) { return readVariant(stream, &s.alarmConfig); } },
        { "alarm view configuration",
          [&s](QDataStream &stream) { return readBytesVariant(stream, &s.alarmViewConfig); } },
        container("language numbers", &s.languageNumbers),
        container("style numbers", &s.styleNumbers),
        container("system alarm enable map", &s.alarmEnable),
        container("bound screen ids", &s.boundScreenIds),
        container("script engine table", &s.scriptEngines),
    };
    for (const Item &item : items) {
        // The first item is tried even at the end of the data, so empty input fails as "settings
        // block". Running out before a later item is success, and the remaining fields keep their
        // defaults.
        if (in.atEnd() && &item != &items[0])
            return true;
        if (!item.read(in)) {
            if (where)
                *where = QLatin1String(item.name);
            return false;
        }
    }
    return true;
}

QByteArray ProjectSettingsFile::write(const ProjectSettings &s)
{
    // The pairs get a stream of their own because the file stores them as one byte array with its
    // length in front.
    QByteArray block;
    {
        QDataStream out(&block, QIODevice::WriteOnly);
        setProjectStreamVersion(out);
        for (const auto &entry : s.settings)
            out << entry.first << entry.second;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // Events and alarm view configuration are wrapped in a QVariant because the reader takes them
    // through ProjectVariantReader; streamed as bare byte arrays they would lack the type id and
    // null flag.
    out << block << s.languageFonts << s.languageCodes << s.screenIds << s.popupScreenIds << s.jobIds << s.tagIds
        << s.analogAlarmIds << s.discreteAlarmIds << s.dataLogIds << s.alarmLogIds << s.alwaysActiveTagIds
        << s.screenTagIds << QVariant(EventConnectionRecord::writeBlock(s.events)) << s.alarmConfig
        << QVariant(s.alarmViewConfig) << s.languageNumbers << s.styleNumbers << s.alarmEnable << s.boundScreenIds
        << s.scriptEngines;
    return bytes;
}
