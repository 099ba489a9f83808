#ifndef RECIPECSVFILE_H
#define RECIPECSVFILE_H

#include "RecipeCsvExportOptions.h"
#include "RecipeCsvHeader.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QStringList>

#include <functional>

class QIODevice;
class RecipeRecordCache;

// Recipe CSV files: one file per recipe, a version line, then one line per
// element with one cell per data record. Export and import run in the
// caller's thread on the record store's connection.
class RecipeCsvFile
{
public:
    RecipeCsvFile() = delete;

    // Told of every line written (its label index).
    using LineProgress = std::function<void(int line)>;
    // Fixes the time stamp of a finished export file (the panel's clock).
    using ExportStamp = void (*)(const QString &path);

    static void setExportStamp(ExportStamp stamp);

    // 0 done; 7 no recipe (or none with records); 4 a label list failed;
    // 1 a file could not be written or the medium went away.
    static int exportDataRecords(const QString &dir, int recipeId, const QString &codecName,
                                 const QString &fileName = QString());
    static int exportDataRecord(const QString &dir, int recipeId, const QString &recordName,
                                const QString &codecName, const QString &fileName = QString());
    static int writeAllRecords(const RecipeCsvExportOptions &options, const QStringList &labels,
                               RecipeRecordCache &cache, const LineProgress &progress = LineProgress());
    static int writeNamedRecords(const RecipeCsvExportOptions &options, const QStringList &labels,
                                 RecipeRecordCache &cache, const QString &recordName);

    // 0 imported; 1 the file cannot be opened; 2 no valid version line;
    // 4 no such recipe, the table could not be read, or a record was refused.
    static int importDataRecords(const QString &path);
    static int importRecipeDataRecords(int recipeId, const QString &path);
    static int headerRecipeId(const QString &path);

    static QList<QPair<QString, int>> recipeList(int recipeId);
    static bool rowLabels(int recipeId, QStringList &labels);
    static QString headerLine(int recipeId, int mode);
    static void quoteField(QString &text);
    static QString mapFilePath(const QString &file);
    static QString exportFilePath(const QString &dir, int recipeId, const QString &recipeName,
                                  const QString &fileName);

    static int readLogicalLine(QIODevice &device, QByteArray *out);
    static bool readHeader(QIODevice &device, RecipeCsvHeader &header, const QByteArray &codecName);
    // "UTF-8" unless some byte sequence is no valid UTF-8, then "GBK".
    static QByteArray detectEncoding(QIODevice &device);
    // The medium holding the path (USB disk, SD card) is still mounted.
    static bool mediumPresent(const QString &path);

private:
    static int exportRecipes(const QString &dir, int recipeId, const QString &codecName,
                             const QString &fileName, const QString *recordName);
    static int import(int recipeId, const QString &path, bool recipeFromFile);
};

#endif
