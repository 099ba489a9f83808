/*
 * Sets up and takes down the surroundings that item tests run in: a Modbus server, a written
 * project, the tag service, fake users and records, and a scene in an active view. start() builds
 * them in order of need, because the project names the ports of servers already listening and the
 * scene comes after the service. Value changes go from the service to one relay per tag and
 * through the bindings to the items. The recording service notes calls before passing them on, and
 * the destructor takes everything down from the view inwards.
 */
#include "ItemTestBed.h"

#include "BitButton.h"
#include "FreePort.h"
#include "HMIMetaInfo.h"
#include "LineEditItem.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "TagBindings.h"
#include "TagDataType.h"
#include "TagObj.h"

#include <QApplication>
#include <QGraphicsObject>
#include <QJsonArray>
#include <QResource>
#include <QTcpServer>
#include <QtTest>

namespace {

QJsonObject tcpConnection(int id, quint16 port)
{
    return RuntimeProject::modbusTcpConnection(id, QStringLiteral("PLC%1").arg(id), port);
}

// A connection whose exchanges wait a minute for an answer.
QJsonObject patientConnection(int id, quint16 port)
{
    // Qt's JSON values are copies, so the changed list has to be put back into the record at the
    // end.
    QJsonObject record = tcpConnection(id, port);
    QJsonArray properties = record.value("properties").toArray();
    for (int i = 0; i < properties.size(); ++i) {
        if (properties.at(i).toArray().first().toString() == QLatin1String("timeout"))
            properties.replace(i, QJsonArray{ "timeout", 60000 });
    }
    record.insert("properties", properties);
    return record;
}

QJsonObject tag(int id, const char *name, const char *type, int connection, const QString &address,
                const QJsonObject &extra = QJsonObject())
{
    // Starts from the extra fields, so the five fixed ones win should a key appear in both.
    QJsonObject record = extra;
    record.insert("id", id);
    record.insert("name", name);
    record.insert("type", type);
    record.insert("connection", connection);
    record.insert("address", address);
    return record;
}

QString holding(int address)
{
    // holding(10) gives "36#10#-1"; coil() differs only in the leading number.
    return QStringLiteral("36#%1#-1").arg(address);
}

QString coil(int address)
{
    return QStringLiteral("32#%1#-1").arg(address);
}

} // namespace

// ---- fakes ----------------------------------------------------------------------------------

bool FakeUserModel::checkAuthority(int authorizationId, bool askLogon)
{
    // A granted right is answered at once and leaves no trace in logonOffers.
    if (granted.contains(authorizationId))
        return true;
    if (askLogon) {
        logonOffers.append(authorizationId);
        // The hook may grant the right while it runs, yet this question is still refused; only the
        // next one sees the change.
        if (logonHook)
            logonHook();
    }
    return false;
}

QStringList RecordCollector::actions() const
{
    QStringList list;
    for (const OperationRecordItem &record : records)
        list.append(record.action);
    return list;
}

int RecordingService::writeTagValue(int tagId, const QVariant &value, const WriteInfo &info)
{
    // Noted before the refusal is decided, so a test also finds the writes that were turned down,
    // which return 0.
    calls.append(Call{ m_inSetTagValue, tagId, value, info });
    return refuseWrites ? 0 : PanelRuntimeService::writeTagValue(tagId, value, info);
}

int RecordingService::setTagValue(int tagId, const QVariant &value, int a, int b, bool c, bool d, int mode, bool e)
{
    // While this flag is set, a writeTagValue reached from the base call is recorded as coming via
    // setTagValue. The override works because the base's call is virtual; the flag is cleared
    // afterwards so that later direct writes are told apart.
    m_inSetTagValue = true;
    const int result = PanelRuntimeService::setTagValue(tagId, value, a, b, c, d, mode, e);
    m_inSetTagValue = false;
    return result;
}

int RecordingService::setTagBit(int tagId, int bit, bool value)
{
    bitCalls.append({ tagId, bit, value });
    return PanelRuntimeService::setTagBit(tagId, bit, value);
}

bool RecordingService::isRecipeWriteFinished(int recipeId)
{
    // While held, the answer is false without asking the real service; once released, its own
    // answer counts again.
    return !holdRecipeWrites && PanelRuntimeService::isRecipeWriteFinished(recipeId);
}

void RecordingService::readRecipeTags(const QList<int> &tagIds, bool splitArrays, bool wait)
{
    recipeReads.append(RecipeRead{ tagIds, splitArrays, wait });
    PanelRuntimeService::readRecipeTags(tagIds, splitArrays, wait);
}

int RecordingService::cancelUpdateReads(const QList<int> &tagIds)
{
    cancelledReads.append(tagIds);
    return PanelRuntimeService::cancelUpdateReads(tagIds);
}

RecordingService *RecordingService::install(const QString &projectPath, QObject *mainWindow, QObject *alarmManager,
                                            const QList<int> &tagIds)
{
    // All tags belong to screen 1, the same number start() later announces as the screen shown.
    QHash<int, QList<int>> screens;
    screens.insert(1, tagIds);
    auto *service = new RecordingService(projectPath, mainWindow, alarmManager, tagIds, screens);
    // The new service is adopted before createHMIService runs with the same arguments. The caller
    // gets a plain pointer to look at, and the bed does not delete it itself.
    adoptHMIService(service);
    createHMIService(true, projectPath, mainWindow, alarmManager, tagIds, screens);
    return service;
}

// ---- the bed --------------------------------------------------------------------------------

ItemTestBed::ItemTestBed() = default;

// The order counts. The view goes before the scene it shows, and the scene takes its items with it
// before the objects they share are released. The bindings go before the relays they were given.
// After a start() that failed early the pointers not yet set are null, and deleting those does
// nothing.
ItemTestBed::~ItemTestBed()
{
    delete m_view;
    delete m_scene;
    BitButton::releaseSharedObjects();
    LineEditItem::releaseSharedObjects();
    UserModel::releaseInstance();
    m_records.reset();
    m_bindings.reset();
    qDeleteAll(m_relays);
    HMIService::stop();
    HMIService::setClean();
    // Unregistering needs the same path as registering, and is done only if that succeeded.
    if (m_registered)
        QResource::unregisterResource(m_project.path() + QStringLiteral("/runtime.bin"));
    // The main widget set in start() was the view, which is gone by now.
    HMIMetaInfo::setMainWidget(nullptr);
}

QJsonObject ItemTestBed::description() const
{
    // Both ports are fixed when this runs: the server must already be listening, and connection 2
    // gets a free port of its own. Changing an address in the tags below means changing
    // registerOf() too, as the two lists are kept in step by hand.
    QJsonArray connections{ tcpConnection(1, m_server.tcpPort()), tcpConnection(2, freePort()) };
    QJsonArray tags{
        tag(I16, "I16", "int16", 1, holding(10), { { "limits", QJsonObject{ { "upper", 1000 }, { "lower", -1000 } } } }),
        tag(U16, "U16", "uint16", 1, holding(11)),
        tag(I32, "I32", "int32", 1, holding(12),
            { { "limits", QJsonObject{ { "upperTag", "Max" }, { "lowerTag", "Min" } } } }),
        tag(F32, "F32", "float", 1, holding(14)),
        tag(U64, "U64", "uint64", 1, holding(16)),
        tag(Max, "Max", "int16", 1, holding(20)),
        tag(Min, "Min", "int16", 1, holding(21)),
        tag(Coil, "Coil", "bit", 1, coil(5)),
        tag(Word, "Word", "uint16", 1, holding(30)),
        tag(Gate, "Gate", "uint16", 0, QStringLiteral("1#100#-1"), { { "initial", "1" } }),
        tag(Step, "Step", "uint16", 0, QStringLiteral("1#101#-1"), { { "initial", "5" } }),
        tag(DeadMin, "DeadMin", "int16", 2, holding(0)),
        tag(I16Dead, "I16Dead", "int16", 1, holding(40),
            { { "limits", QJsonObject{ { "upper", 500 }, { "lowerTag", "DeadMin" } } } }),
        tag(Coil2, "Coil2", "bit", 1, coil(6)),
        tag(LimitTag, "LimitTag", "int16", 1, holding(22)),
        tag(Limited, "Limited", "uint16", 1, holding(23), { { "limits", QJsonObject{ { "upper", 10 }, { "lower", 2 } } } }),
        tag(Text, "Text", "string", 1, holding(50), { { "byteLength", 20 } }),
        tag(When, "When", "datetime", 1, holding(60)),
        tag(Text2, "Text2", "string", 1, holding(70), { { "byteLength", 20 } }),
        tag(Byte, "Byte", "uint8", 1, holding(80)),
        tag(Path, "Path", "string", 1, holding(100), { { "byteLength", 128 } }),
        tag(Folder, "Folder", "string", 1, holding(200), { { "byteLength", 128 } }),
        tag(Scaled, "Scaled", "uint16", 1, holding(24),
            { { "scaling", QJsonObject{ { "rawLow", 0 }, { "rawHigh", 100 }, { "engLow", 200 }, { "engHigh", 700 } } } }),
    };
    // The third connection and its tag exist only if the silent server does, matching the tag id
    // that start() adds under the same condition.
    if (m_silent) {
        connections.append(patientConnection(3, m_silent->serverPort()));
        tags.append(tag(Unanswered, "Unanswered", "bit", 3, coil(0)));
    }
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", connections } } },
                        { "tags", QJsonObject{ { "records", tags } } } };
}

// Gives the first register or coil of a tag as description() lays it out. Coils and holding
// registers are numbered separately, so the number alone does not say which table is meant;
// serverWord() chooses that.
int ItemTestBed::registerOf(Tag tag)
{
    switch (tag) {
    case I16: return 10;
    case U16: return 11;
    case I32: return 12;
    case F32: return 14;
    case U64: return 16;
    case Max: return 20;
    case Min: return 21;
    case Coil: return 5;
    case Coil2: return 6;
    case Word: return 30;
    case I16Dead: return 40;
    case LimitTag: return 22;
    case Limited: return 23;
    case Text: return 50;
    case When: return 60;
    case Text2: return 70;
    case Byte: return 80;
    case Path: return 100;
    case Folder: return 200;
    case Scaled: return 24;
    // Gate, Step, DeadMin and Unanswered end here, since they have no place on the test server.
    default: return -1;
    }
}

bool ItemTestBed::start(bool recordingService)
{
    // Each step that can fail leaves a message in m_error and returns at once; the destructor
    // copes with what was built so far.
    if (!m_root.isValid()) {
        m_error = QStringLiteral("no panel root");
        return false;
    }
    // Registers 20 to 22 start as 100, -100 and 20, that is Max, Min and LimitTag. The -100 is
    // stored as the word 65436 and reads as -100 again through the int16 tag Min, so I32 starts
    // with limits of -100 to 100.
    const QStringList presets{ ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 20,
                                                         { 100, quint16(-100), 20 }) };
    if (!m_server.startTcp(1, presets)) {
        m_error = m_server.errorString();
        return false;
    }
    if (m_unansweredLink) {
        // Takes the connection and reads nothing: no request is ever answered.
        m_silent = std::make_unique<QTcpServer>();
        // No port is given, so the system picks a free one, which description() reads afterwards.
        if (!m_silent->listen(QHostAddress::LocalHost)) {
            m_error = m_silent->errorString();
            return false;
        }
    }
    // Must follow both servers, because the project contains their port numbers.
    if (!m_project.write(description())) {
        m_error = QStringLiteral("project not written");
        return false;
    }
    m_registered = QResource::registerResource(m_project.path() + QStringLiteral("/runtime.bin"));
    HMIMetaInfo::setProjectPath(m_project.path());
    HMIMetaInfo::setOperationRecordEnabled(true);

    m_users = new FakeUserModel;
    // The bed keeps a plain pointer for the tests; the destructor lets go of the model through
    // releaseInstance().
    UserModel::installInstance(m_users);
    m_records.reset(new RecordCollector);

    // The ids run from 1 to LastTag without a gap, so a new tag in this range must move LastTag
    // along. Unanswered lies beyond it and is added only with its connection.
    QList<int> tagIds;
    for (int id = I16; id <= LastTag; ++id)
        tagIds.append(id);
    if (m_silent)
        tagIds.append(Unanswered);
    if (recordingService) {
        m_recorder = RecordingService::install(m_project.path(), &m_window, &m_alarms, tagIds);
    } else {
        QHash<int, QList<int>> screens;
        screens.insert(1, tagIds);
        HMIService::createHMIService(false, m_project.path(), &m_window, &m_alarms, tagIds, screens);
    }
    // Asked for again through the common accessor, so that both branches are checked in the same
    // way.
    HMIService *tags = service();
    if (!tags) {
        m_error = QStringLiteral("no tag service");
        return false;
    }
    // The service is also the context object, so the connection ends with it. Link state and data
    // type are looked up at the moment of the change; without a service the link counts as live
    // and the tag as no bit.
    QObject::connect(tags, &HMIService::tagValueChanged, tags,
                     [this](int tagId, int state, const QVariant &value, const QByteArray &raw) {
                         HMIService *s = service();
                         relay(tagId)->relay(tagId, value, state, s ? s->tagLinkState(tagId) : TagLinkState::Live,
                                             s && s->tagDataType(tagId) == TagType_Bit, raw);
                     });
    // The bindings get their relays from the same function as the signal handler above, so both
    // meet at one TagObj per tag.
    m_bindings.reset(new TagBindings([this](int tagId) { return relay(tagId); }));
    emit m_window.screenChanged(1, false);

    m_scene = new ScreenScene;
    m_scene->setObjectName(QStringLiteral("Screen1"));
    m_scene->setSceneRect(0, 0, 800, 480);
    m_scene->setIsVisible(true);
    m_view = new ScreenView;
    m_view->setScene(m_scene);
    m_view->resize(800, 480);
    HMIMetaInfo::setMainWidget(m_view);
    m_view->show();
    // Key events and focus reach items only in an active window, so start() fails here rather than
    // letting the tests fail later.
    QApplication::setActiveWindow(m_view);
    if (!QTest::qWaitForWindowActive(m_view)) {
        m_error = QStringLiteral("the view did not become active");
        return false;
    }
    // A press or a read on a link that has not answered yet tests the first
    // poll's timing, not the item: the bed is ready once the server's preset
    // word has been read.
    if (!waitTagValue(Max, 100)) {
        m_error = QStringLiteral("connection 1 did not answer within %1 ms").arg(WaitMs);
        return false;
    }
    return true;
}

HMIService *ItemTestBed::service() const
{
    return HMIService::getHMIService();
}

TagObj *ItemTestBed::relay(int tagId)
{
    // The reference points into the hash, where operator[] has put a null for an unknown id, so
    // assigning to it stores the new relay. Later calls for that id return the same object.
    TagObj *&object = m_relays[tagId];
    if (!object)
        object = new TagObj;
    return object;
}

// The tag ids are read from the item's own properties, so a test sets those before it calls this.
// A property with a negative id is still bound but gets no first value.
void ItemTestBed::add(QGraphicsObject *item, const QPointF &pos, int itemId, const QStringList &tagProperties)
{
    item->setData(0, itemId);
    item->setObjectName(QStringLiteral("item%1").arg(itemId));
    m_scene->addItem(item);
    item->setPos(pos);
    HMIService *tags = service();
    for (const QString &property : tagProperties) {
        const int tagId = item->property(property.toLatin1().constData()).toInt();
        m_bindings->bindProperty(item, property, tagId);
        // A shown screen gets its tags' values once; the relays then bring the changes.
        const QByteArray slot = "slot_" + property.toLatin1() + "Changed";
        // For the property "tagId" this calls slot_tagIdChanged(QVariant, int, int). The slot is
        // found by name at run time, so a misspelt property is not caught by the compiler.
        if (tags && tagId >= 0)
            QMetaObject::invokeMethod(item, slot.constData(), Q_ARG(QVariant, tags->tagValue(tagId)), Q_ARG(int, 0),
                                      Q_ARG(int, tagId));
    }
}

// Returns only the first word of a tag that spans several. Words come back unsigned, so an int16
// of -5 reads as 65531, and -1 can only mean that nothing was read.
int ItemTestBed::serverWord(Tag tag)
{
    const bool isCoil = tag == Coil || tag == Coil2;
    const QVector<quint16> words = m_server.values(isCoil ? ModbusTestServer::Coils : ModbusTestServer::HoldingRegisters,
                                                   registerOf(tag), 1);
    return words.isEmpty() ? -1 : words.first();
}

bool ItemTestBed::setServerWords(int address, const QVector<quint16> &words)
{
    return m_server.setValues(ModbusTestServer::HoldingRegisters, address, words);
}

bool ItemTestBed::setCoil(int address, bool on)
{
    return m_server.setValues(ModbusTestServer::Coils, address, { quint16(on ? 1 : 0) });
}

// Compares the values as text, so an int 100 matches a tag value of another number type that
// prints as "100". For a float the printed form has to match exactly.
bool ItemTestBed::waitTagValue(int tag, const QVariant &value, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        HMIService *s = service();
        if (s && s->tagValue(tag).toString() == value.toString())
            return true;
        // Waits inside the event loop, as a plain sleep would also stop the service's signals from
        // arriving in this thread.
        QTest::qWait(20);
    }
    return false;
}

QPoint ItemTestBed::viewPoint(const QGraphicsItem *item, const QPointF &local) const
{
    // Goes from item to scene to viewport coordinates, so it follows the item's position and the
    // view's scrolling.
    return m_view->mapFromScene(item->mapToScene(local));
}
