#ifndef XYINPUT_H
#define XYINPUT_H

#include <QObject>
#include <QStringList>

// The pinyin engine: splits typed letters into syllables and looks the
// syllables up in the dictionary "pinyin.db" beside the program (tables
// singlePinyin and basePinyin_A .. basePinyin_Z). Without a dictionary
// every search is empty.
class XYInput : public QObject
{
    Q_OBJECT

public:
    static const char kConnectionName[];

    explicit XYInput(QObject *parent = nullptr);
    // Opens `databasePath` instead of the program folder's dictionary.
    XYInput(const QString &databasePath, QObject *parent);
    ~XYInput() override;

    static QStringList finalsFor(QChar initial);
    static QString splitSyllables(const QString &letters);
    QStringList queryDictionary(const QString &pattern, const QString &extra, const QString &table,
                                int limit) const;
    QStringList searchCandidates(const QString &letters, int limit) const;
    static void removeDuplicates(QStringList &list);

private:
    void open(const QString &databasePath);
};

#endif
