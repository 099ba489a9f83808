/*
 * Gives recipe tests a running project and a way to answer its dialogs. description() states the
 * connections, tags, recipes and texts as JSON; start() has them built into project files, starts
 * the Modbus test server and the tag service, opens runtime.db and loads the recipes, and stop()
 * takes this down again. In between, a test changes tags through the service, then reads registers
 * with word() or waitWord() and stored data with query() or storedRecord(). DialogAnswers works
 * from a timer, because a modal dialog blocks the test code that opened it.
 */
#ifndef RECIPEVIEWBED_H
#define RECIPEVIEWBED_H

#include "FakeMainWindow.h"
#include "HMIMetaInfo.h"
#include "ItemTestBed.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "RecipeManager.h"
#include "RuntimeProject.h"
#include "SqliteShell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QResource>
#include <QSqlDatabase>
#include <QTest>
#include <QTranslator>
#include <QWidget>

#include <functional>
#include <memory>

// A builder-made project with two recipes whose tags live on the libmodbus
// test server, the real tag service (recording its writes), runtime.db as
// the default connection, the recipe manager and the project's texts.
class RecipeViewBed
{
public:
    // The values are the tag ids in description(). start() records the writes of all ids from
    // Water to LastTag, so keep them without gaps, and move LastTag when a tag is added after
    // Dead.
    enum Tag {
        Water = 1,   // uint16, hr 300; lower limit from ArrayLimit
        Sugar,       // int16, hr 301; upper limit from LimitA; decimals 2
        Temp,        // float, hr 302-303; element "Temp[2]", shown "Oven"
        Steps,       // uint16[3], hr 304-306
        LimitA,      // int16, hr 308; upper limit from LimitC
        LimitC,      // int16, hr 309
        ArrayLimit,  // int16[2], hr 312-313
        When,        // date-time, hr 314-317
        Text,        // 20-byte text, hr 320-329
        Plain,       // uint16, hr 330; an element without display name
        Status,      // internal word: status of the functions
        RecipeTag,   // internal word
        RecordTag,   // internal word
        NameTag,     // internal 20-byte text
        Other,       // uint16, hr 331: recipe 2's only element
        Dead,        // uint16 on a port where nothing answers
        LastTag = Dead
    };

    static QString holding(int address) { return QStringLiteral("36#%1#-1").arg(address); }
    static QString internal(int address) { return QStringLiteral("1#%1#-1").arg(address); }

    static QJsonObject tag(int id, const char *name, const char *type, int connection, const QString &address,
                           const QJsonObject &extra = QJsonObject())
    {
        // The fixed fields go in after `extra`, so they win over an equal key there.
        QJsonObject record = extra;
        record.insert("id", id);
        record.insert("name", name);
        record.insert("type", type);
        record.insert("connection", connection);
        record.insert("address", address);
        return record;
    }

    // The element name and the tag name can differ: "Temp[2]" stands for the tag "Temp". A
    // record's values are listed under the element name.
    static QJsonObject element(int id, const char *name, const char *tag, double def, int decimals,
                               const char *displayName, const char *infotext = "")
    {
        return QJsonObject{ { "id", id }, { "name", name }, { "tag", tag }, { "default", def },
                            { "decimals", decimals }, { "displayName", displayName }, { "infotext", infotext } };
    }

    // Uses the server's port, so the server must be running before this is called.
    QJsonObject description() const
    {
        const QJsonArray connections{
            RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC1"), m_server.tcpPort()),
            RuntimeProject::modbusTcpConnection(2, QStringLiteral("PLC2"), m_deadPort),
        };
        // Limits name other tags, which makes a chain: Sugar is bounded by LimitA, and LimitA by
        // LimitC. byteLength covers the whole array, so the three 2-byte values of Steps give 6.
        // Registers do not overlap, so a test can tell from the address which tag was written.
        const QJsonArray tags{
            tag(Water, "Water", "uint16", 1, holding(300), { { "limits", QJsonObject{ { "lowerTag", "ArrayLimit" } } } }),
            tag(Sugar, "Sugar", "int16", 1, holding(301), { { "limits", QJsonObject{ { "upperTag", "LimitA" } } } }),
            tag(Temp, "Temp", "float", 1, holding(302)),
            tag(Steps, "Steps", "uint16", 1, holding(304), { { "arrayCount", 3 }, { "byteLength", 6 } }),
            tag(LimitA, "LimitA", "int16", 1, holding(308), { { "limits", QJsonObject{ { "upperTag", "LimitC" } } } }),
            tag(LimitC, "LimitC", "int16", 1, holding(309)),
            tag(ArrayLimit, "ArrayLimit", "int16", 1, holding(312), { { "arrayCount", 2 }, { "byteLength", 4 } }),
            tag(When, "When", "datetime", 1, holding(314), { { "byteLength", 8 } }),
            tag(Text, "Text", "string", 1, holding(320), { { "byteLength", 20 } }),
            tag(Plain, "Plain", "uint16", 1, holding(330)),
            tag(Status, "Status", "uint16", 0, internal(100)),
            tag(RecipeTag, "RecipeTag", "uint16", 0, internal(101)),
            tag(RecordTag, "RecordTag", "uint16", 0, internal(102)),
            tag(NameTag, "NameTag", "string", 0, internal(110), { { "byteLength", 20 } }),
            tag(Other, "Other", "uint16", 1, holding(331)),
            tag(Dead, "Dead", "uint16", 2, holding(1)),
        };
        // The two batches make the limits depend on each other. Batch A's Sugar of 1234 fits its
        // own LimitA of 2000 but not Batch B's 100, so going from B to A works only if the limits
        // rise first. Records 3 and 4 have an empty display name; the texts below hold a "Third"
        // for record 3 and nothing for record 4.
        const QJsonArray mixRecords{
            QJsonObject{ { "id", 1 }, { "name", "Batch A" },
                         { "values", QJsonObject{ { "Water", 500 }, { "Sugar", 1234 }, { "Temp[2]", 21.5 },
                                                  { "Steps", QJsonArray{ 1, 2, 3 } }, { "LimitA", 2000 },
                                                  { "LimitC", 3000 }, { "Text", "abc" } } } },
            QJsonObject{ { "id", 2 }, { "name", "Batch B" },
                         { "values", QJsonObject{ { "Water", 7 }, { "Sugar", 8 }, { "LimitA", 100 }, { "LimitC", 200 } } } },
            QJsonObject{ { "id", 3 }, { "name", "raw3" }, { "displayName", "" },
                         { "values", QJsonObject{ { "Water", 3 } } } },
            QJsonObject{ { "id", 4 }, { "name", "raw4" }, { "displayName", "" },
                         { "values", QJsonObject{ { "Water", 4 } } } },
        };
        // Recipe 2 has a record named "Mix" like recipe 1 itself, and its record id 4 also occurs
        // in recipe 1, so a lookup by name or by record id alone can hit the wrong one. Recipe 3
        // has no records and shares the tag Other with recipe 2.
        const QJsonArray recipes{
            QJsonObject{ { "id", 1 }, { "name", "Mix" }, { "displayName", "Mix" }, { "synchronizeOffline", 1 },
                         { "elements", QJsonArray{ element(1, "Water", "Water", 10, 1, "Water", "Cold water, litres"),
                                                   element(2, "Sugar", "Sugar", 0, 2, "Sugar"),
                                                   element(3, "Temp[2]", "Temp", 0, 0, "Oven"),
                                                   element(4, "Steps", "Steps", 4, 0, "Steps"),
                                                   element(5, "LimitA", "LimitA", 30000, 0, "LimitA"),
                                                   element(6, "LimitC", "LimitC", 30000, 0, "LimitC"),
                                                   element(7, "ArrayLimit", "ArrayLimit", 0, 0, "ArrayLimit"),
                                                   element(8, "When", "When", 0, 0, "When"),
                                                   element(9, "Text", "Text", 0, 0, "Text"),
                                                   element(10, "Plain", "Plain", 0, 0, "") } },
                         { "records", mixRecords } },
            QJsonObject{ { "id", 2 }, { "name", "Off" }, { "displayName", "Off" }, { "synchronizeOffline", 1 },
                         { "elements", QJsonArray{ element(1, "Other", "Other", 0, 0, "Other") } },
                         { "records", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "O1" },
                                                               { "values", QJsonObject{ { "Other", 77 } } } },
                                                  QJsonObject{ { "id", 4 }, { "name", "Mix" },
                                                               { "values", QJsonObject{ { "Other", 78 } } } } } } },
            QJsonObject{ { "id", 3 }, { "name", "Empty" }, { "displayName", "Empty" }, { "synchronizeOffline", 1 },
                         { "elements", QJsonArray{ element(1, "Other", "Other", 5, 0, "Other") } } },
        };
        // The text key holds the recipe id and the record id: D_1_3 is record 3 of recipe 1.
        QJsonObject result{ { "connections", QJsonObject{ { "version", 2 }, { "records", connections } } },
                            { "tags", QJsonObject{ { "records", tags } } },
                            { "recipes", recipes },
                            { "texts", QJsonObject{ { "English", QJsonObject{ { "RecipeView", QJsonObject{
                                                        { "D_1_3_DisplayName", "Third" } } } } } } } };
        // An extra section replaces the one of the same name as a whole. A test that adds "texts"
        // therefore loses "Third" unless it repeats it.
        for (auto it = m_extra.begin(); it != m_extra.end(); ++it)
            result.insert(it.key(), it.value());
        return result;
    }

    // Sections added to the description (screens, texts) before start().
    QJsonObject &extra() { return m_extra; }

    // Returns at the first step that fails, with the reason in `error` and the earlier steps still
    // in effect.
    bool start(QString *error)
    {
        if (!m_root.isValid())
            return fail(error, QStringLiteral("no root"));
        if (!m_server.startTcp(1))
            return fail(error, m_server.errorString());
        m_deadPort = 1;
        // Comes after startTcp(), because the project stores the port that the server got.
        if (!m_project.write(description()))
            return fail(error, QStringLiteral("project not written"));
        if (!QResource::registerResource(m_project.path() + QStringLiteral("/runtime.bin")))
            return fail(error, QStringLiteral("runtime.bin not registered"));
        HMIMetaInfo::setProjectPath(m_project.path());
        HMIMetaInfo::setMainWidget(&m_main);
        HMIMetaInfo::setOperationRecordEnabled(true);
        m_users = new FakeUserModel;
        UserModel::installInstance(m_users);
        m_records.reset(new RecordCollector);
        QList<int> ids;
        for (int id = Water; id <= LastTag; ++id)
            ids << id;
        // Needs the project path set above. The id list tells the service whose writes to record.
        m_service = RecordingService::install(m_project.path(), &m_window, &m_alarms, ids);
        if (!m_service)
            return fail(error, QStringLiteral("no service"));
        // Emitted once the service is there, since a signal does not reach a receiver that
        // connects later.
        emit m_window.screenChanged(1, false);
        // Opened without a connection name, which makes it the default connection. It must be open
        // before loadRecipes(), as the recipe code reads through it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(dbPath());
        if (!db.open())
            return fail(error, QStringLiteral("runtime.db not opened"));
        RecipeManager::loadRecipes(&m_window);
        // The path lies in the resource tree, so runtime.bin has to be registered by now.
        if (!m_translator.load(QStringLiteral(":/images/English.qm")))
            return fail(error, QStringLiteral("no English.qm"));
        QCoreApplication::installTranslator(&m_translator);
        return true;
    }

    void stop()
    {
        QCoreApplication::removeTranslator(&m_translator);
        // The recipe manager goes first, while the service and the database it works with still
        // exist.
        delete RecipeManager::instance();
        HMIService::stop();
        HMIService::setClean();
        // The temporary handle is gone at the end of this statement. Qt warns about a connection
        // still in use if a QSqlDatabase copy is alive when removeDatabase() runs.
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        // Must be the same path that start() registered.
        QResource::unregisterResource(m_project.path() + QStringLiteral("/runtime.bin"));
        HMIMetaInfo::setMainWidget(nullptr);
        UserModel::releaseInstance();
        m_records.reset();
    }

    QString dbPath() const { return m_project.path() + QStringLiteral("/runtime.db"); }
    QString projectPath() const { return m_project.path(); }
    QString query(const QString &statement) const { return sqliteQuery(dbPath(), statement); }
    RecordingService *service() const { return m_service; }
    ModbusTestServer &server() { return m_server; }
    FakeMainWindow &window() { return m_window; }
    QWidget &mainWidget() { return m_main; }
    FakeUserModel *users() const { return m_users; }
    // Valid between start() and stop(), which create and drop the collector.
    RecordCollector &records() { return *m_records; }

    // The register as an unsigned number, so an int16 of -1 reads as 65535. A result of -1 means
    // that the server gave no value and cannot be mistaken for a register's content.
    int word(int address)
    {
        const QVector<quint16> words = m_server.values(ModbusTestServer::HoldingRegisters, address, 1);
        return words.isEmpty() ? -1 : words.first();
    }
    // Give `value` in unsigned form, as word() returns it.
    bool waitWord(int address, int value, int ms = 8000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (word(address) == value)
                return true;
            // qWait() keeps the event loop running, so timers and sockets in this thread go on
            // working between two looks at the register.
            QTest::qWait(20);
        }
        // One last look, in case the value arrived during the final wait.
        return word(address) == value;
    }
    void setTag(int tagId, const QVariant &value) { m_service->setTagValue(tagId, value, 0, 0, true, true, 0, false); }

    // The elements of a stored record as Python's zlib and struct read them
    // (format: a struct format of the record's leading bytes).
    QString storedRecord(int recipe, int record, const QString &format) const
    {
        // Reads the blob without the runtime's own code, so a mistake shared by its writer and
        // reader would still show. The first 4 bytes are skipped because qCompress() puts the
        // unpacked size in front of the zlib data. struct.unpack() wants exactly the format's
        // size, hence the slice: ">Hh" takes 4 bytes and prints a tuple of two numbers.
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     { QStringLiteral("-c"),
                       QStringLiteral("import sqlite3,zlib,struct,sys\n"
                                      "b=sqlite3.connect(sys.argv[1]).execute('select Data from DataRecords "
                                      "where recipeId=? and Id=?',(int(sys.argv[2]),int(sys.argv[3]))).fetchone()[0]\n"
                                      "d=zlib.decompress(b[4:])\n"
                                      "f=sys.argv[4]\n"
                                      "print(struct.unpack(f,d[:struct.calcsize(f)]))"),
                       dbPath(), QString::number(recipe), QString::number(record), format });
        if (!python.waitForFinished(30000))
            return QStringLiteral("<python timed out>");
        // Python's error text is part of the result, so a missing record shows up as a traceback
        // in the failed comparison.
        return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
    }

private:
    // The result is false in each case, which lets start() report and leave in one statement.
    // `error` may be null.
    static bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }

    // Being the first member, it is built before the others and destroyed after them.
    PanelRootDir m_root;
    ModbusTestServer m_server;
    RuntimeProject m_project;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarms;
    // Set in start() and not cleared by stop(), so do not use it after stop(); the same goes for
    // m_users.
    RecordingService *m_service = nullptr;
    QWidget m_main;
    QTranslator m_translator;
    QJsonObject m_extra;
    int m_deadPort = 1;
    FakeUserModel *m_users = nullptr;
    std::unique_ptr<RecordCollector> m_records;
};

// Answers the modal dialogs that come up, one handler per dialog in turn;
// notes the labels each dialog showed.
class DialogAnswers : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    // Create this before the call that opens the dialog. The timer then fires from the dialog's
    // own event loop while that call is blocked.
    explicit DialogAnswers(QList<Handler> handlers) : m_handlers(std::move(handlers))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // Menus are popups and not modal widgets, so they are looked for second.
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                modal = QApplication::activePopupWidget();
            // Without a handler left, a dialog stays open and unanswered. m_last is set just while
            // a handler runs, and keeps its dialog from being answered twice in that time.
            if (!modal || modal == m_last || m_handlers.isEmpty())
                return;
            m_last = modal;
            QStringList texts;
            for (QLabel *label : modal->findChildren<QLabel *>())
                texts << label->text();
            // Noted before the handler runs, so the texts are those the user would have seen
            // before answering.
            seen << texts.join(QLatin1Char('|'));
            // The handler leaves the list before it is called, so pending() no longer counts it
            // while it runs.
            m_handlers.takeFirst()(modal);
            // Forgotten again, so a dialog that is still open takes the next handler on a later
            // tick, and so does a new dialog that happens to get the same address.
            m_last = nullptr;
        });
        m_timer.start();
    }

    // Finds the button by its object name at any depth. Without such a button nothing happens and
    // the dialog stays open.
    static void ok(QWidget *w)
    {
        if (auto *button = w->findChild<QPushButton *>(QStringLiteral("okButton")))
            button->click();
    }
    // Rejects dialogs only; a popup menu is no QDialog and is left as it is.
    static void cancel(QWidget *w)
    {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
    }
    // Builds a handler that replaces the content of the line edit named "name" and then presses
    // OK. The text is captured by value, so it may outlive the caller's string.
    static Handler type(const QString &name)
    {
        return [name](QWidget *w) {
            if (auto *edit = w->findChild<QLineEdit *>(QStringLiteral("name")))
                edit->setText(name);
            ok(w);
        };
    }
    // Check for 0 at the end of a test: anything more means that an expected dialog did not come
    // up.
    int pending() const { return m_handlers.size(); }

    // One entry per answer, in order, with the label texts joined by "|". A dialog answered twice
    // appears twice.
    QStringList seen;

private:
    QTimer m_timer;
    QList<Handler> m_handlers;
    QWidget *m_last = nullptr;
};

#endif
