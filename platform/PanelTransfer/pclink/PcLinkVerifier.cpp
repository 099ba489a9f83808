#include "PcLinkVerifier.h"

#include "PasswordDigest.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QMessageAuthenticationCode>
#include <QtNetwork/QPasswordDigestor>

PcLinkVerifier PcLinkVerifier::fromStored(const QString &stored)
{
    PcLinkVerifier v;
    if (stored.isEmpty())
        return v;
    QString digest = stored;
    if (!PasswordDigest::isStoredForm(stored)) {
        if (stored.size() > kMaxClearLength) {
            v.m_state = Refused;
            return v;
        }
        digest = PasswordDigest::hash(stored);
    }
    v.m_salt = PasswordDigest::saltOf(digest);
    v.m_iterations = PasswordDigest::iterationsOf(digest);
    v.m_key = PasswordDigest::keyOf(digest);
    v.m_state = v.m_key.isEmpty() ? Refused : Set;
    return v;
}

bool PcLinkVerifier::check(const QByteArray &nonce, const QByteArray &proof) const
{
    if (m_state != Set || nonce.isEmpty())
        return false;
    const QByteArray expected = QMessageAuthenticationCode::hash(nonce, m_key, QCryptographicHash::Sha256);
    return PasswordDigest::equalConstantTime(expected, proof);
}

QByteArray PcLinkVerifier::proof(const QString &password, const QByteArray &salt, int iterations,
                                 const QByteArray &nonce)
{
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              iterations, PasswordDigest::kKeyBytes);
    return QMessageAuthenticationCode::hash(nonce, key, QCryptographicHash::Sha256);
}
