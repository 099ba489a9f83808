#ifndef ITEMTESTBED_H
#define ITEMTESTBED_H

#include "FakeMainWindow.h"
#include "ModbusTestServer.h"
#include "OperationRecordThread.h"
#include "PanelRootDir.h"
#include "PanelRuntimeService.h"
#include "RuntimeProject.h"
#include "UserModel.h"
#include "WriteInfo.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>

class QGraphicsItem;
class QGraphicsObject;
class QTcpServer;
class ScreenScene;
class ScreenView;
class TagBindings;
class TagObj;

// Rights granted by a table; every refused question that may offer the
// logon is noted (and runs logonHook, as the logon dialog's event loop would
// run what happens meanwhile).
class FakeUserModel : public UserModel
{
public:
    QSet<int> granted;
    QList<int> logonOffers;
    std::function<void()> logonHook;
    QString user = QStringLiteral("operator");

    bool checkAuthority(int authorizationId, bool askLogon) override;
    QString currentUserName() const override { return user; }
};

// The operation-record writer as the items see it: it keeps every record.
class RecordCollector : public OperationRecordThread
{
public:
    QList<OperationRecordItem> records;

    void addRecord(const OperationRecordItem &record) override { records.append(record); }
    QStringList actions() const;
};

// The real tag service, noting every setTagValue and writeTagValue call
// (with its WriteInfo) before passing it on.
class RecordingService : public PanelRuntimeService
{
public:
    struct Call
    {
        bool viaSetTagValue;   // false: a direct writeTagValue; either way the request that reached the write
        int tagId;
        QVariant value;
        WriteInfo info;
    };

    using PanelRuntimeService::PanelRuntimeService;

    QList<Call> calls;
    // Set: every write is recorded, then refused as the service refuses one.
    bool refuseWrites = false;

    int writeTagValue(int tagId, const QVariant &value, const WriteInfo &info) override;
    int setTagValue(int tagId, const QVariant &value, int a, int b, bool c, bool d, int mode, bool e) override;
    // Every setTagBit, in turn, before it is passed on.
    struct BitCall
    {
        int tagId;
        int bit;
        bool value;
    };
    QList<BitCall> bitCalls;
    int setTagBit(int tagId, int bit, bool value) override;
    // Set: recipe writes read as still under way however fast the controller
    // answers, so a test can act while a transfer runs.
    bool holdRecipeWrites = false;
    bool isRecipeWriteFinished(int recipeId) override;

    // The recipe reads asked for and the update reads cancelled, in turn.
    struct RecipeRead
    {
        QList<int> tagIds;
        bool splitArrays;
        bool wait;
    };
    QList<RecipeRead> recipeReads;
    QList<QList<int>> cancelledReads;
    void readRecipeTags(const QList<int> &tagIds, bool splitArrays, bool wait) override;
    int cancelUpdateReads(const QList<int> &tagIds) override;

    // Makes a recording service the process's tag service.
    static RecordingService *install(const QString &projectPath, QObject *mainWindow, QObject *alarmManager,
                                     const QList<int> &tagIds);

private:
    bool m_inSetTagValue = false;
};

// The test bed of the input and lamp items: a builder-made project whose
// tags live on the libmodbus test server (connection 1) and on a port where
// nothing answers (connection 2), the real tag service polling them all,
// relays and bindings as the screen loader makes them, a shown screen scene
// in an offscreen view, a fake user model and a record collector.
class ItemTestBed
{
public:
    enum Tag {
        I16 = 1,       // holding 10, limits -1000..1000
        U16 = 2,       // holding 11
        I32 = 3,       // holding 12-13, limits from tags Max and Min
        F32 = 4,       // holding 14-15
        U64 = 5,       // holding 16-19
        Max = 6,       // holding 20 (upper limit of I32)
        Min = 7,       // holding 21 (lower limit of I32)
        Coil = 8,      // coil 5
        Word = 9,      // holding 30
        Gate = 10,     // internal word: the record gate
        Step = 11,     // internal word: a step of the word button
        LimitTag = 12, // holding 22 (20): a field's limit tag
        I16Dead = 13,  // holding 40, upper limit 500, lower limit from DeadMin
        Coil2 = 14,    // coil 6
        DeadMin = 15,  // a word on connection 2: never connected
        Limited = 16,  // holding 23, limits 2..10
        Text = 17,     // holding 50-59: a 20-byte text
        When = 18,     // holding 60-63: a date-time (ms since the epoch)
        Text2 = 19,    // holding 70-79: a 20-byte text (a separate write tag)
        Byte = 20,     // holding 80: uint8
        Path = 21,     // holding 100-163: a 128-byte text (a file's path)
        Folder = 22,   // holding 200-263: a 128-byte text (a folder's path)
        Scaled = 23,   // holding 24, scaled 0..100 -> 200..700 (a scene coordinate)
        LastTag = Scaled,
        Unanswered = 24,   // coil 0 on connection 3 (addUnansweredLink): a link that has not answered yet
    };
    static constexpr int WaitMs = 8000;
    // How long a test watches for a write that must not come: long enough
    // for a wrong write to reach the server.
    static constexpr int QuietMs = 700;

    ItemTestBed();
    ~ItemTestBed();

    // Asks for a third connection, to a controller that takes the
    // connection and never answers within a test's time: tag Unanswered's
    // link is then neither live nor lost. Before start().
    void addUnansweredLink() { m_unansweredLink = true; }
    // Starts the server and the service and returns once connection 1 has
    // answered (its tags read): false (with a message) on failure.
    bool start(bool recordingService = false);
    QString error() const { return m_error; }

    ModbusTestServer &server() { return m_server; }
    ScreenScene *scene() const { return m_scene; }
    ScreenView *view() const { return m_view; }
    FakeUserModel *users() const { return m_users; }
    RecordCollector &records() { return *m_records; }
    RecordingService *recorder() const { return m_recorder; }
    HMIService *service() const;

    // Puts `item` into the scene at `pos` with id `itemId`, binding the tag
    // of each listed tag property as the screen loader does.
    void add(QGraphicsObject *item, const QPointF &pos, int itemId, const QStringList &tagProperties = { "tagId" });
    // The register (or coil) at the server.
    int serverWord(Tag tag);
    bool setServerWords(int address, const QVector<quint16> &words);
    bool setCoil(int address, bool on);
    // Waits until the service holds `value` for `tag`.
    bool waitTagValue(int tag, const QVariant &value, int ms = WaitMs);
    // Where an item point lands in the view's viewport.
    QPoint viewPoint(const QGraphicsItem *item, const QPointF &local) const;

    static int registerOf(Tag tag);

private:
    QJsonObject description() const;
    TagObj *relay(int tagId);

    PanelRootDir m_root;
    ModbusTestServer m_server;
    RuntimeProject m_project;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarms;
    FakeUserModel *m_users = nullptr;
    std::unique_ptr<RecordCollector> m_records;
    RecordingService *m_recorder = nullptr;
    QHash<int, TagObj *> m_relays;
    std::unique_ptr<TagBindings> m_bindings;
    ScreenScene *m_scene = nullptr;
    ScreenView *m_view = nullptr;
    bool m_registered = false;
    bool m_unansweredLink = false;
    std::unique_ptr<QTcpServer> m_silent;
    QString m_error;
};

#endif
