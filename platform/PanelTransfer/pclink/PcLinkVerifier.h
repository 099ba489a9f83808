#ifndef PCLINKVERIFIER_H
#define PCLINKVERIFIER_H

#include "PanelTransferGlobal.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// What the panel keeps of one transfer password: the PBKDF2 key of its
// stored digest, never the clear text. A PC tool proves it knows the
// password by HMAC-SHA256 of the session's nonce keyed by that key, which it
// derives itself from the salt and count the panel announces.
class PANELTRANSFER_EXPORT PcLinkVerifier
{
public:
    // BuiltIn: the password is still one the panel ships with, refused
    // until it is changed at the panel.
    enum State { Empty, Set, Refused, BuiltIn };
    static constexpr int kMaxClearLength = 20;

    // From a stored value: a digest, a clear value (older file; digested here
    // with a new salt), "" (none set) or a clear value over 20 characters
    // (Refused: such a password was never usable).
    static PcLinkVerifier fromStored(const QString &stored);
    // A password left at a built-in value: no key is kept, every proof fails.
    static PcLinkVerifier builtIn();

    State state() const { return m_state; }
    QByteArray salt() const { return m_salt; }
    int iterations() const { return m_iterations; }
    // True when `proof` is HMAC-SHA256(key, nonce); compared in constant time.
    bool check(const QByteArray &nonce, const QByteArray &proof) const;
    // The proof a client computes (tests and the client side).
    static QByteArray proof(const QString &password, const QByteArray &salt, int iterations, const QByteArray &nonce);

private:
    State m_state = Empty;
    QByteArray m_salt;
    int m_iterations = 0;
    QByteArray m_key;
};

#endif
