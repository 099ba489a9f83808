#ifndef RECIPEMANAGER_H
#define RECIPEMANAGER_H

#include "RecipeLimitTag.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// Moves data records between the recipe tables, the recipe tags and the
// controllers, and reports each operation in an optional status tag
// (2 busy, 4 done, 12 failed). Every operation runs on the GUI thread: the
// callers on other threads (system calls, scripts) go through the main
// window's runOnGuiThread.
class RecipeManager : public QObject
{
    Q_OBJECT

public:
    enum Status { Busy = 2, Done = 4, Failed = 12 };
    // Checks of a pending controller read, 500 ms apart, before it fails.
    static constexpr int kReadRetryLimit = 10;
    static constexpr int kMaxNewRecordId = 10000;
    // Time the read answers take to reach the tags before a pending save.
    static constexpr int kApplyReadsMs = 100;

    ~RecipeManager() override;

    static void loadRecipes(QObject *parent);
    static RecipeManager *instance();

    static void setStatusTag(int tagId, int value, bool flag = false);
    static bool loadDataRecord(int recipe, int record, int status);
    static bool loadDataRecordAlpha(int recipe, int record, const QString &name, bool byName, int status);
    static void setDataRecordToPlc(int recipe, int record, int, int status);
    static bool saveDataRecord(int recipe, int record, int mode, int status);
    static void getDataRecordFromPlc(int recipe, int record, int mode, int status);
    static bool setDataRecordTagsToPlc(int recipe, int status);
    static bool getDataRecordTagsFromPlc(int recipe, int status);
    static void setRecipeTags(int recipe, int mode, int, int status);
    static bool setRecipeTagsOnline(int recipe, bool online);
    static bool prepareRecipe(int recipe);
    static QList<RecipeLimitTag> limitTagOrder(int recipe);
    static bool confirm(int recipe, int record, const QStringList &names, bool overwrite);
    static bool writeDataRecordToTags(int recipe, int record, bool deviceWrite);
    static bool storeTagValues(int recipe, int record);
    // Reads every tag of the recipe from its controller, waiting for each.
    static bool readRecipeTagsNow(int recipe);
    static bool transferDataRecordTags(int recipe, int status, bool towardsController);
    static bool waitRecipeTagsRead(int recipe, const QList<int> &tags);
    static int readWaitLimitMs(int tagCount);
    static bool recipeTagIds(int recipe, QList<int> &tags);
    static bool recipeExists(int recipe);

    static bool newDataRecord(int recipe, int status);
    static bool saveDataRecordAlpha(int recipe, int record, const QString &name, bool byName, int mode,
                                    bool noQuestion, int status);
    static bool deleteDataRecord(int recipe, int record, bool ask, int, int status);
    static bool deleteDataRecordByName(int recipe, const QString &name);
    static void dataRecordName(int recipe, int record, int recipeNameTag, int recordNameTag, int status);
    static QString setDataRecord(int recipe, const QString &prefix);
    static QVariant allDataRecordNames(int recipe);
    static int accessDataRecordItem(int recipe, const QString &recordName, const QString &elementName, int tagId,
                                    bool write);
    static bool createDefaultDataRecord(const QString &recipe, const QString &record);
    static bool createNamedDataRecord(int recipe, int record, const QString &name);
    static void importDataRecords(const QString &path, int status);
    static void importSingleDataRecords(int recipe, const QString &path, int status);
    static void exportDataRecords(int recipe, const QString &dir, const QString &codec, int status,
                                  const QString &fileName);
    static void exportSingleDataRecords(int recipe, int record, const QString &dir, const QString &codec,
                                        int status, const QString &fileName);

    // The recipe's tags take part in transfers / are online (tests, views).
    static bool recipeTagsEnabled(int recipe);
    static bool recipeTagsOnline(int recipe);
    // A translation of the recipe view's context; empty when there is none.
    static QString viewText(const QString &key);

public slots:
    void slot_updateRecipeTags();
    void slot_tagValueChanged(int tagId, int value);

private:
    explicit RecipeManager(QObject *parent);

    void finishPendingRead();
    static void assignLevels(const QList<int> &current, const QList<int> &keys, int level);
    static bool createRecord(int recipe, int record, const QString &name);

    QMap<int, QList<RecipeLimitTag>> m_limitOrders;
    QMap<int, RecipeLimitTag> m_limitScratch;
};

#endif
