/*
 * Judges a firmware archive in two steps: the panel's key vouches for the manifest, and the
 * manifest's digests vouch for the entries. The signature is therefore verified before a single
 * manifest line is parsed. The comparison runs both ways, so an unlisted entry is refused and so
 * is a listed name without an entry. The first refusal ends the check and leaves its reason in
 * m_error.
 */
#include "FirmwareSignature.h"

#include "SafeZipExtractor.h"
#include "UtilsHelper.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

constexpr qint64 kMaxManifestBytes = 1024 * 1024;
constexpr qint64 kSignatureBytes = 64;

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};

bool verifyEd25519(const QByteArray &pem, const QByteArray &message, const QByteArray &signature)
{
    // The BIO reads the bytes of `pem` in place, so `pem` must outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument stays null: Ed25519 hashes the message itself, and OpenSSL takes no
    // separate digest for it.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size()))
        == 1;
}

} // namespace

int FirmwareSignature::fail(const QString &text)
{
    m_error = text;
    return 204;
}

int FirmwareSignature::check(const QString &archive, const QString &publicKeyPath)
{
    QFile keyFile(UtilsHelper::boardPath(publicKeyPath));
    if (!keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no firmware key on the panel"));
    const QByteArray pem = keyFile.read(16384);
    SafeZipExtractor zip(archive);
    if (!zip.check())
        return fail(zip.errorString());
    const QByteArray manifest = zip.readEntry(QStringLiteral("manifest"), kMaxManifestBytes);
    const QByteArray signature = zip.readEntry(QStringLiteral("signature"), kSignatureBytes);
    if (manifest.isEmpty() || signature.size() != kSignatureBytes)
        return fail(QStringLiteral("unsigned firmware"));
    if (!verifyEd25519(pem, manifest, signature))
        return fail(QStringLiteral("firmware signature does not match the panel's key"));
    QHash<QString, QByteArray> listed;
    for (const QByteArray &line : manifest.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const int gap = line.indexOf("  ");
        const QByteArray digest = QByteArray::fromHex(line.left(gap));
        const QString name = QString::fromUtf8(line.mid(gap + 2));
        if (gap != 64 || digest.size() != 32 || name.isEmpty() || listed.contains(name))
            return fail(QStringLiteral("malformed manifest"));
        listed.insert(name, digest);
    }
    QSet<QString> seen;
    for (const QString &entry : zip.entries()) {
        // The manifest cannot hold its own digest or that of the signature made over it; folder
        // entries are skipped as well.
        if (entry == QLatin1String("manifest") || entry == QLatin1String("signature") || entry.endsWith(QLatin1Char('/')))
            continue;
        if (!listed.contains(entry) || zip.sha256Of(entry) != listed.value(entry))
            return fail(QStringLiteral("entry \"%1\" does not match the manifest").arg(entry));
        seen.insert(entry);
    }
    // Each name in `seen` is also in `listed`, so equal sizes mean equal sets: 5 listed names but
    // 4 seen leave one missing.
    if (seen.size() != listed.size())
        return fail(QStringLiteral("the manifest names entries the archive lacks"));
    return 0;
}
