#ifndef PASSWORDDIGEST_H
#define PASSWORDDIGEST_H

#include "PanelSharedGlobal.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>

// Stored form of every panel password (users, the settings panel, download passwords):
//   pbkdf2-sha256$<iterations>$<salt base64>$<key base64>$<n|a>
// "n" marks a digits-only password (editors offer the number keypad for it), "a" any other.
// A value without the "pbkdf2-sha256$" prefix is clear text written by an older file or the
// PC tool; callers replace it with the stored form at its first match.
class PANELSHARED_EXPORT PasswordDigest
{
public:
    PasswordDigest() = delete;

    // About 50 ms per derivation on a panel-class CPU; a stored form keeps its own count.
    static constexpr int kIterations = 20000;
    static constexpr int kSaltBytes = 16;
    static constexpr int kKeyBytes = 32;

    static QByteArray newSalt();                                  // from the system's generator
    static QString hash(const QString &password);                 // new salt
    static QString hash(const QString &password, const QByteArray &salt,
                        int iterations = kIterations);
    // True when `password` matches `stored`, in either form (clear text compared as it stands).
    static bool verify(const QString &password, const QString &stored);

    static bool isStoredForm(const QString &value);
    static QByteArray saltOf(const QString &stored);              // empty for clear text or junk
    static int iterationsOf(const QString &stored);               // 0 for clear text or junk
    static QByteArray keyOf(const QString &stored);               // the derived key; empty for clear text or junk
    static bool isDigitsOnly(const QString &stored);              // the "n" flag, or clear digits

    // Compares in time that depends only on the lengths.
    static bool equalConstantTime(const QByteArray &a, const QByteArray &b);

private:
    static QByteArray derive(const QString &password, const QByteArray &salt, int iterations);
};

#endif
