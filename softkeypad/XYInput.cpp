/*
 * Turns typed pinyin letters into candidate words from an SQLite dictionary. splitSyllables cuts
 * the letters into syllables with splitRun, which takes its rules from finalsFor. searchCandidates
 * then builds a LIKE pattern for each leading group of syllables, lets queryDictionary run it, and
 * puts the matches of longer groups in front. The constructor opens the dictionary and the
 * destructor drops it under one fixed connection name, by which queryDictionary fetches it again.
 * The cutting functions are static and need no database.
 */
#include "XYInput.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

const char XYInput::kConnectionName[] = "connection-pinyin";

namespace {

// The apostrophe is the syllable border and the % before it is a LIKE wildcard, so an unfinished
// syllable still matches: "n%'h%" finds "ni'hao".
const QString kSeparator = QStringLiteral("%'");
constexpr int kMaxSyllables = 6;
constexpr int kMaxSingles = 200;

const QStringList &standAloneFinals()
{
    static const QStringList finals = QStringLiteral("a o e ai ao ou ei er an ang en eng").split(QLatin1Char(' '));
    return finals;
}

// Lower case only. zh, ch and sh enter through their first letter; splitRun adds the h.
bool isInitial(QChar c)
{
    return QStringLiteral("bpmfdtnlgkhjqxzcsywr").contains(c);
}

// A prefix is enough because typing may be incomplete: "on" is no final, but it starts "ong", so
// "don" stays one syllable.
bool someStartsWith(const QStringList &finals, const QString &part)
{
    for (const QString &f : finals) {
        if (f.startsWith(part))
            return true;
    }
    return false;
}

void appendSyllable(QString &result, const QString &syllable)
{
    if (!result.isEmpty() && !result.endsWith(kSeparator))
        result += kSeparator;
    result += syllable;
}

void removeConnection()
{
    if (!QSqlDatabase::contains(QLatin1String(XYInput::kConnectionName)))
        return;
    {
        // The handle lives in its own block because removeDatabase expects no QSqlDatabase object
        // of this connection to be left; otherwise Qt warns that it is still in use. The false
        // keeps database() from opening it.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(XYInput::kConnectionName), false);
        if (db.isOpen()) {
            db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QLatin1String(XYInput::kConnectionName));
}

// Cuts greedily from left to right: for "nihao" it takes n, accepts "i", refuses "ih" and stores
// "ni"; "hao" then runs to the end, giving "ni%'hao".
QString splitRun(const QString &letters)
{
    QString result;
    const int length = letters.length();
    int m = 0;
    while (m < length) {
        const QChar c = letters.at(m);
        if (isInitial(c)) {
            const int initialLength =
                (QStringLiteral("zcs").contains(c) && m + 1 < length && letters.at(m + 1) == QLatin1Char('h')) ? 2 : 1;
            const QStringList finals = XYInput::finalsFor(c);
            int i = initialLength;
            while (m + i < length) {
                if (someStartsWith(finals, letters.mid(m + initialLength, i - initialLength + 1))) {
                    ++i;
                } else {
                    break;
                }
            }
            --i;
            // When no final matches, this is the initial alone, such as "n" or "zh", so m still
            // moves on.
            appendSyllable(result, letters.mid(m, i + 1));
            m += i + 1;
            continue;
        }
        // The syllable before a non-initial may have taken one consonant too many. "fangan" first
        // gives "fang" and stops at "a"; "fan" is valid too, so the g goes back and the result is
        // "fan%'gan".
        if (result.endsWith(QLatin1Char('g')) || result.endsWith(QLatin1Char('n')) || result.endsWith(QLatin1Char('r'))) {
            const int cut = result.lastIndexOf(kSeparator);
            const QString last = cut < 0 ? result : result.mid(cut + kSeparator.length());
            const QString rest = last.left(last.length() - 1);
            // An empty rest has no first letter to look up, and it ends the stepping back: in
            // "fan%'g" the bare g stays where it is.
            if (!rest.isEmpty() && XYInput::finalsFor(rest.at(0)).contains(rest.mid(1))) {
                result.chop(1);
                --m;
                continue;
            }
        }
        if (standAloneFinals().contains(QString(c)) || someStartsWith(standAloneFinals(), QString(c))) {
            int run = 1;
            while (m + run < length && someStartsWith(standAloneFinals(), letters.mid(m, run + 1)))
                ++run;
            appendSyllable(result, letters.mid(m, run));
            m += run;
            continue;
        }
        // A letter that fits nowhere, such as a leading i, u or v, becomes a syllable of its own
        // instead of being dropped.
        appendSyllable(result, QString(c));
        ++m;
    }
    return result;
}

} // namespace

// The program folder is known only once a QCoreApplication exists, so that must be created first.
XYInput::XYInput(QObject *parent)
    : XYInput(QCoreApplication::applicationDirPath() + QStringLiteral("/pinyin.db"), parent)
{
}

XYInput::XYInput(const QString &databasePath, QObject *parent)
    : QObject(parent)
{
    open(databasePath);
}

XYInput::~XYInput()
{
    removeConnection();
}

void XYInput::open(const QString &databasePath)
{
    // The name is fixed, so a connection left by an earlier open has to go before addDatabase
    // registers the name again.
    removeConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnectionName));
    db.setDatabaseName(databasePath);
    // Read only: a missing dictionary must stay missing, not appear as an empty file.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // A failure shows up later: queryDictionary tests isOpen() and returns an empty list.
    db.open();
}

// splitRun uses this list in two ways: by prefix while a syllable grows, and by exact match when
// it gives a consonant back. A character without a row gets an empty list.
QStringList XYInput::finalsFor(QChar initial)
{
    static const QHash<QChar, QString> table = {
        {QLatin1Char('b'), QStringLiteral("a o ai ei ao an en ang eng i ie iao ian in ing u")},
        {QLatin1Char('p'), QStringLiteral("a o ai ei ao ou an en ang eng i ie iao ian in ing u")},
        {QLatin1Char('m'), QStringLiteral("a e o ai ei ao an en ang eng i ie iao iu ian in ing u")},
        {QLatin1Char('f'), QStringLiteral("a o ei ou an en ang eng u")},
        {QLatin1Char('d'), QStringLiteral("a o ai ei ao ou an en ang eng i ia ie iao ian iu ian ing u uo ui uan un ong")},
        {QLatin1Char('t'), QStringLiteral("a e ai ei ao ou an ang eng i ie iao ian ing u uo ui uan un ong")},
        {QLatin1Char('l'), QStringLiteral("a e o ai ei ao ou an en ang eng i ia ie iao ian iu ian in ing u uo ui uan un ong v ve")},
        {QLatin1Char('n'), QStringLiteral("a e o ai ei ao ou an en ang eng i ia ie iao ian iu ian in ing u uo ui uan un ong v ve")},
        {QLatin1Char('g'), QStringLiteral("a e ai ei ao ou an en ang eng u ua uo uai ui uan un uang ong")},
        {QLatin1Char('k'), QStringLiteral("a e ai ei ao ou an en ang eng u ua uo uai ui uan un uang ong")},
        {QLatin1Char('h'), QStringLiteral("a e ai ei ao ou an en ang eng u ua uo uai ui uan un uang ong")},
        {QLatin1Char('j'), QStringLiteral("i ia ie iao iu ian in iang ing v u ue ve van uan un vn iong")},
        {QLatin1Char('q'), QStringLiteral("i ia ie iao iu ian in iang ing v u ue ve van uan un vn iong")},
        {QLatin1Char('x'), QStringLiteral("i ia ie iao iu ian in iang ing v u ue ve van uan un vn iong")},
        {QLatin1Char('c'), QStringLiteral("a e i ai ao ou an en ang eng u ua uo uai ui uan un uang ong")},
        {QLatin1Char('s'), QStringLiteral("a e i ai ei ao ou an en ang eng u ua uo uai ui uan un uang ong")},
        {QLatin1Char('z'), QStringLiteral("a e i ai ei ao ou an en ang eng u ua uo uai ui uan un uang ong")},
        {QLatin1Char('r'), QStringLiteral("e i ao ou an en ang eng u ua uo ui uan un uang ong")},
        {QLatin1Char('y'), QStringLiteral("a e i o ao ou an in ang ing u ue uan un ong")},
        {QLatin1Char('w'), QStringLiteral("a o ai ei an en ang eng u")},
    };
    const auto it = table.constFind(initial);
    return it == table.constEnd() ? QStringList() : it->split(QLatin1Char(' '));
}

// A typed apostrophe forces a border: "xian" stays one syllable, while "xi'an" becomes "xi%'an".
// Doubled apostrophes count once, and a closing one is kept, which gives searchCandidates an empty
// last syllable.
QString XYInput::splitSyllables(const QString &letters)
{
    if (!letters.contains(QLatin1Char('\'')))
        return splitRun(letters);
    QString result;
    for (const QString &part : letters.split(QLatin1Char('\''), Qt::SkipEmptyParts))
        appendSyllable(result, splitRun(part));
    if (letters.endsWith(QLatin1Char('\'')))
        result += QLatin1Char('\'');
    return result;
}

QStringList XYInput::queryDictionary(const QString &pattern, const QString &extra, const QString &table,
                                     int limit) const
{
    // The table name is never taken from the caller's text: only the
    // dictionary's own tables can be named.
    QString tableName;
    QString order;
    if (table == QLatin1String("singlePinyin")) {
        tableName = table;
        order = QStringLiteral("pinyin ASC");
    } else if (table == QLatin1String("basePinyin")) {
        // The first letter picks the table, so "ni%" reads basePinyin_N. A pattern that starts
        // with a wildcard or a digit has no table and finds nothing.
        if (pattern.isEmpty())
            return {};
        const QChar first = pattern.at(0).toUpper();
        if (first < QLatin1Char('A') || first > QLatin1Char('Z') || extra.toInt() > kMaxSyllables)
            return {};
        tableName = QStringLiteral("basePinyin_") + first;
        order = QStringLiteral("times DESC");
    } else {
        return {};
    }
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnectionName), false);
    if (!db.isOpen())
        return {};
    QSqlQuery query(db);
    // SQL cannot bind table or column names, so these two go into the text, both from the fixed
    // choices above; the values are bound.
    const QString statement = QStringLiteral("SELECT id, pinyin, chinese, extra, times FROM %1 WHERE pinyin LIKE ? "
                                             "AND extra LIKE ? ORDER BY %2 LIMIT 0, ?;")
                                  .arg(tableName, order);
    QStringList words;
    if (!query.prepare(statement)) {
        qDebug() << "pinyin:" << statement << query.lastError().text();
        return words;
    }
    // A null text would bind as NULL, which LIKE matches nothing with.
    query.addBindValue(pattern.isNull() ? QString(QLatin1String("")) : pattern);
    query.addBindValue(extra.isNull() ? QString(QLatin1String("")) : extra);
    // SQLite takes a negative LIMIT as no limit at all, so it is raised to 0, which returns no
    // rows.
    query.addBindValue(qMax(0, limit));
    if (!query.exec()) {
        qDebug() << "pinyin:" << statement << query.lastError().text();
        return words;
    }
    while (query.next())
        words.append(query.value(2).toString().trimmed());
    return words;
}

// For "nihao" the first pass looks up "ni" and the second both syllables, with "2" as the syllable
// count in extra. The limit holds for each query, not for the whole result.
QStringList XYInput::searchCandidates(const QString &letters, int limit) const
{
    QString split = splitSyllables(letters);
    // Borders from splitSyllables already carry a %, so they become %%' here and the part before
    // keeps one %; LIKE reads %% like %. A closing apostrophe gets its % only now.
    split.replace(QLatin1Char('\''), kSeparator);
    const QStringList parts = split.split(kSeparator);
    QStringList result;
    QString prefix;
    for (int k = 1; k <= parts.size(); ++k) {
        if (!prefix.isEmpty())
            prefix += kSeparator;
        prefix += parts.at(k - 1);
        QStringList found;
        if (k == 1) {
            const QStringList rows = queryDictionary(prefix + QLatin1Char('%'), QString(), QStringLiteral("singlePinyin"), limit);
            for (const QString &row : rows) {
                // One row can hold several entries separated by spaces. The cap counts the pieces
                // of all rows together and does not touch the words added below.
                for (const QString &piece : row.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    if (found.size() > kMaxSingles)
                        break;
                    found.append(piece);
                }
            }
        }
        found += queryDictionary(prefix + QLatin1Char('%'), QString::number(k), QStringLiteral("basePinyin"), limit);
        removeDuplicates(found);
        // Longer groups go in front, so the closest matches to the whole input lead the list.
        if (!found.isEmpty())
            result = found + result;
    }
    return result;
}

// The first of equal entries stays, which preserves the order the queries returned.
void XYInput::removeDuplicates(QStringList &list)
{
    list.removeDuplicates();
}
