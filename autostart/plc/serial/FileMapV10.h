#ifndef FILEMAPV10_H
#define FILEMAPV10_H

#include <QtCore/QString>
#include <QtCore/QtGlobal>

// The map of a program file of the older controller series, as the
// programming tool (Ladrimax) writes it: the header, a chain of sections,
// each a 32-bit little-endian length and its bytes, and a trailer. load()
// checks the file and records where each section lies, copying nothing;
// every length word is checked to lie inside the file before it is read.
// The system configuration (section 2) is parsed into a record of values
// with their defaults.
class FileMapV10
{
public:
    static constexpr int kHeaderLength = 24;
    static constexpr int kSections = 16;

    struct Section
    {
        const uchar *start = nullptr;
        quint32 length = 0;
    };

    // The system configuration; a value the section does not hold keeps its
    // default. Values the download engine does not use are not kept.
    struct SystemConfig
    {
        int formatVersion = 0; // the version text x 10
        quint32 versionWord = 0;
        QString text;
        quint16 k = 0;
        quint16 sizeValue = 16000;
        quint16 extraA = 0;
        quint16 extraB = 0;
        quint16 range[11] = { 1, 500, 1023, 500, 999, 100, 199, 220, 255, 200, 511 };
        quint16 optionA = 0;
        qint32 optionB = -1;
    };

    FileMapV10() = default;
    virtual ~FileMapV10();
    FileMapV10(const FileMapV10 &) = delete;
    FileMapV10 &operator=(const FileMapV10 &) = delete;

    virtual QString formatName() const { return QStringLiteral("Ladrimax 1.0"); }
    // Checks the (unscrambled) file and maps it; the bytes stay the
    // caller's and must outlive the map. False leaves nothing mapped.
    virtual bool load(const uchar *data, qint64 length);
    virtual const uchar *data() const { return m_data; }

    qint64 length() const { return m_length; }
    // Section `number` (1..16); an empty one where the file has none.
    Section section(int number) const;
    quint32 headerLength() const { return kHeaderLength; }
    quint32 trailerLength() const { return m_trailerLength; }
    const SystemConfig &config() const { return m_config; }
    // The tool's major version digit (byte 9).
    char versionDigit() const { return m_data ? char(m_data[9]) : 0; }
    // Entry `index` of the variant list in section `number` (10..15): its
    // data, or false when the list holds no such entry inside the section.
    bool variant(int number, int index, Section *entry) const;

    // The stored form of a file undone in place: even bytes XORed with
    // their offset's low byte, then the key's characters subtracted in turn.
    static void unscramble(uchar *data, qint64 length);
    // The key's characters that take part.
    static QByteArray scrambleKey();

private:
    bool mapChain(const uchar *data, qint64 length);
    bool readSection(const uchar *data, qint64 length, qint64 *pos, int number);
    void parseConfig();
    void clear();

    const uchar *m_data = nullptr;
    qint64 m_length = 0;
    quint32 m_trailerLength = 0;
    Section m_sections[kSections];
    SystemConfig m_config;
};

#endif
