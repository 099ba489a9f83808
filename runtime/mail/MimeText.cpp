#include "MimeText.h"

namespace mimetext {

// 45 bytes of UTF-8 make 60 characters of base64: with "=?UTF-8?B?" and
// "?=" a word stays within 75 characters.
constexpr int kWordBytes = 45;

} // namespace mimetext

using namespace mimetext;

MimeText::MimeText(const QString &text)
    : m_text(text)
{
}

QByteArray MimeText::toBytes() const
{
    QByteArray out("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n");
    const QByteArray body = m_text.toUtf8().toBase64();
    for (int i = 0; i < body.size(); i += 76)
        out += body.mid(i, 76) + "\r\n";
    return out;
}

QByteArray MimeText::encodedWords(const QString &text)
{
    QByteArray out;
    QByteArray word;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + word.toBase64() + "?=";
        word.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character: it goes into one word whole.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        if (word.size() + character.size() > kWordBytes)
            flush();
        word += character;
        i += length - 1;
    }
    flush();
    return out;
}

bool MimeText::hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}
