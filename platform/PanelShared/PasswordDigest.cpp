/*
 * Derives, formats and checks the text in which a password is kept, using PBKDF2 with SHA-256.
 * hash() writes the form and split() is its one parser, so verify() and the accessors agree on
 * what is well formed. verify() repeats the derivation with the salt and count read from the
 * stored text, so forms with different counts work side by side. Text without the prefix counts as
 * clear text; text that has the prefix but does not parse matches no password.
 */
#include "PasswordDigest.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QVector>
#include <QtNetwork/QPasswordDigestor>

namespace {

const QLatin1String kPrefix("pbkdf2-sha256$");
// Bounds a stored form may claim: a damaged or hostile file must not make a log-on spin.
constexpr int kMinIterations = 1;
constexpr int kMaxIterations = 10000000;

// The fields count only when `valid` is set: a failed check can leave `iterations` already filled.
struct Parts
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
    bool digits = false;
    bool valid = false;
};

Parts split(const QString &stored)
{
    Parts parts;
    if (!stored.startsWith(kPrefix))
        return parts;
    // Base64 has no '$' in its alphabet, so a well-formed value gives exactly four fields.
    const QStringList fields = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (fields.size() != 4)
        return parts;
    bool ok = false;
    parts.iterations = fields.at(0).toInt(&ok);
    if (!ok || parts.iterations < kMinIterations || parts.iterations > kMaxIterations)
        return parts;
    // Default decoding skips characters outside the alphabet, so a damaged field would quietly
    // turn into other bytes; strict decoding refuses it.
    const auto strict = QByteArray::AbortOnBase64DecodingErrors;
    const auto salt = QByteArray::fromBase64Encoding(fields.at(1).toLatin1(), strict);
    const auto key = QByteArray::fromBase64Encoding(fields.at(2).toLatin1(), strict);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != PasswordDigest::kKeyBytes)
        return parts;
    if (fields.at(3) != QLatin1String("n") && fields.at(3) != QLatin1String("a"))
        return parts;
    parts.salt = salt.decoded;
    parts.key = key.decoded;
    parts.digits = fields.at(3) == QLatin1String("n");
    parts.valid = true;
    return parts;
}

// Accepts ASCII digits only, where QChar::isDigit() would also take those of other scripts. An
// empty text is not digits-only.
bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

QByteArray PasswordDigest::newSalt()
{
    // The generator fills 32-bit words, 16 / 4 = 4 of them here. kSaltBytes must stay a multiple
    // of 4, or the copy below would read past the vector.
    QVector<quint32> words(kSaltBytes / int(sizeof(quint32)));
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), kSaltBytes);
}

QByteArray PasswordDigest::derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, quint64(kKeyBytes));
}

QString PasswordDigest::hash(const QString &password)
{
    return hash(password, newSalt());
}

// The salt must not be empty, since split() rejects a form without one. The digits flag is taken
// from the clear password here because the key no longer shows it.
QString PasswordDigest::hash(const QString &password, const QByteArray &salt, int iterations)
{
    // Clamped to the bounds split() enforces, so the written count can be read back.
    const int rounds = qBound(kMinIterations, iterations, kMaxIterations);
    const QByteArray key = derive(password, salt, rounds);
    return kPrefix + QString::number(rounds) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
        + QString::fromLatin1(key.toBase64()) + QLatin1Char('$')
        + (allDigits(password) ? QLatin1Char('n') : QLatin1Char('a'));
}

bool PasswordDigest::verify(const QString &password, const QString &stored)
{
    if (!stored.startsWith(kPrefix))
        return equalConstantTime(password.toUtf8(), stored.toUtf8());
    const Parts parts = split(stored);
    // No fallback to the clear-text comparison here: otherwise a damaged stored form would itself
    // work as the password.
    if (!parts.valid)
        return false;
    return equalConstantTime(derive(password, parts.salt, parts.iterations), parts.key);
}

bool PasswordDigest::isStoredForm(const QString &value)
{
    return split(value).valid;
}

QByteArray PasswordDigest::saltOf(const QString &stored)
{
    const Parts parts = split(stored);
    return parts.valid ? parts.salt : QByteArray();
}

int PasswordDigest::iterationsOf(const QString &stored)
{
    const Parts parts = split(stored);
    return parts.valid ? parts.iterations : 0;
}

QByteArray PasswordDigest::keyOf(const QString &stored)
{
    const Parts parts = split(stored);
    return parts.valid ? parts.key : QByteArray();
}

bool PasswordDigest::isDigitsOnly(const QString &stored)
{
    if (!stored.startsWith(kPrefix))
        return allDigits(stored);
    const Parts parts = split(stored);
    return parts.valid && parts.digits;
}

bool PasswordDigest::equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    const int n = qMax(a.size(), b.size());
    // Seeding with the length difference keeps a text and the same text plus a zero byte apart, as
    // the loop pads the shorter one with zeros. The loop has no early exit, so its time does not
    // tell where the first difference lies.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (int i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? uchar(b.at(i)) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}
