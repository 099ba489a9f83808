#ifndef SYSTEMREGISTERWRITER_H
#define SYSTEMREGISTERWRITER_H

#include <QtCore/QtGlobal>

class PRO_RuntimeServer;

// Writes system registers (word memory, system writes) of the register
// server: runs of 16-bit words and NUL-terminated ASCII text fields. Texts
// are cut to leave room for the terminator; the rest of a field is zeroed.
class SystemRegisterWriter
{
public:
    static constexpr int MaxFieldWords = 32;

    explicit SystemRegisterWriter(PRO_RuntimeServer &server) : m_server(server) {}

    bool writeWords(int address, const quint16 *words, int count);
    bool writeWord(int address, quint16 word) { return writeWords(address, &word, 1); }
    // 32- and 64-bit values, low word first.
    bool writeUInt32(int address, quint32 value);
    bool writeUInt64(int address, quint64 value);
    // `text` (NUL-terminated) into a field of `fieldWords` words (at most MaxFieldWords).
    bool writeText(int address, int fieldWords, const char *text);
    // `size` raw bytes into a field of `fieldWords` words (cut to the field, rest zeroed).
    bool writeBytes(int address, int fieldWords, const quint8 *data, int size);

    PRO_RuntimeServer &server() { return m_server; }

private:
    PRO_RuntimeServer &m_server;
};

#endif
