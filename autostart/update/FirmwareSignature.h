#ifndef FIRMWARESIGNATURE_H
#define FIRMWARESIGNATURE_H

#include <QtCore/QString>

// A firmware archive runs as root once installed: it is taken only when
// signed. Its entry "manifest" lists the SHA-256 and name of every other
// entry ("<hex>  <name>" per line, as sha256sum writes it) and its entry
// "signature" is the Ed25519 signature of the manifest by the maker's key,
// checked against the public key (PEM) on the panel before anything of the
// archive is extracted. No key on the panel: no firmware.
class FirmwareSignature
{
public:
    static constexpr const char *kPublicKeyPath = "/etc/firmware.pub";

    // 0 when the archive is signed and whole, else 204 (errorString says why).
    int check(const QString &archive, const QString &publicKeyPath = QString::fromLatin1(kPublicKeyPath));
    QString errorString() const { return m_error; }

private:
    int fail(const QString &text);

    QString m_error;
};

#endif
