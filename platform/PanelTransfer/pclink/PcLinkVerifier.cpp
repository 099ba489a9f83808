/*
 * Turns a stored password value into a state, salt, count and key, then checks a client's answer
 * to a nonce against that key. proof() is the client's half: it derives the key from the clear
 * password, so both sides reach the same HMAC only with equal salt and count.
 */
#include "PcLinkVerifier.h"

#include "PasswordDigest.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QMessageAuthenticationCode>

#include <openssl/evp.h>

PcLinkVerifier PcLinkVerifier::fromStored(const QString &stored)
{
    PcLinkVerifier v;
    if (stored.isEmpty())
        return v;
    QString digest = stored;
    if (!PasswordDigest::isStoredForm(stored)) {
        // The limit applies to clear values alone; 20 characters are still digested, 21 are
        // refused.
        if (stored.size() > kMaxClearLength) {
            v.m_state = Refused;
            return v;
        }
        digest = PasswordDigest::hash(stored);
    }
    v.m_salt = PasswordDigest::saltOf(digest);
    v.m_iterations = PasswordDigest::iterationsOf(digest);
    v.m_key = PasswordDigest::keyOf(digest);
    // A digest that yields no key must not become Set, or check() would compute its HMAC with an
    // empty key.
    v.m_state = v.m_key.isEmpty() ? Refused : Set;
    return v;
}

PcLinkVerifier PcLinkVerifier::builtIn()
{
    PcLinkVerifier v;
    v.m_state = BuiltIn;
    return v;
}

bool PcLinkVerifier::check(const QByteArray &nonce, const QByteArray &proof) const
{
    // Without a nonce the expected proof would be the same at every log-on.
    if (m_state != Set || nonce.isEmpty())
        return false;
    const QByteArray expected = QMessageAuthenticationCode::hash(nonce, m_key, QCryptographicHash::Sha256);
    return PasswordDigest::equalConstantTime(expected, proof);
}

QByteArray PcLinkVerifier::proof(const QString &password, const QByteArray &salt, int iterations,
                                 const QByteArray &nonce)
{
    // The same PBKDF2-HMAC-SHA256 key the panel keeps, by OpenSSL: several
    // times quicker than Qt's, which a PC tool pays at every log-on.
    QByteArray key(PasswordDigest::kKeyBytes, Qt::Uninitialized);
    const QByteArray secret = password.toUtf8();
    if (iterations <= 0
        || PKCS5_PBKDF2_HMAC(secret.constData(), secret.size(), reinterpret_cast<const unsigned char *>(salt.constData()),
                             salt.size(), iterations, EVP_sha256(), key.size(), reinterpret_cast<unsigned char *>(key.data()))
            != 1)
        return QByteArray();
    return QMessageAuthenticationCode::hash(nonce, key, QCryptographicHash::Sha256);
}
