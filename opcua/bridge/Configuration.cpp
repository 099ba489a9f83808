/*
 * Turns the client's INI settings into nine certificate, key and list paths, and keeps the
 * application's and the user's key pairs on disk behind them. setApplicationFolder must come
 * before loadConfiguration, which expands both markers with that folder, and loadConfiguration
 * before setupSecurity and loadUserCertificate, which work on the resulting paths. Each of those
 * two makes a self-signed pair when its files call for one, writes it and then loads from disk, so
 * new and existing pairs pass the same checks. setupSecurity hands its results out through its
 * parameters, loadUserCertificate through members.
 */
#include "Configuration.h"

#include "OpcUaResult.h"
#include "UaFiles.h"
#include "UaTrace.h"

#include <map>

namespace {

const char kGroup[] = "UaClientConfig";

struct Default
{
    const char *key;
    const char *value;
};

// The rows stand in the order of the targets array in loadConfiguration, which pairs them by
// index; a row moved here alone would send a setting to the wrong path.
const Default kDefaults[] = {
    { "CertificateTrustListLocation", "[ConfigPath]/pkiclient/trusted/certs/" },
    { "CertificateRevocationListLocation", "[ConfigPath]/pkiclient/trusted/crl/" },
    { "IssuersCertificatesLocation", "[ConfigPath]/pkiclient/issuers/certs/" },
    { "IssuersRevocationListLocation", "[ConfigPath]/pkiclient/issuers/crl/" },
    { "ClientCertificate", "[ConfigPath]/pkiclient/own/certs/HMIClient.der" },
    { "ClientPrivateKey", "[ConfigPath]/pkiclient/own/private/HMIClient.pem" },
    { "UserCertificate", "[ConfigPath]/pkiuser/own/certs/user.der" },
    { "UserPrivateKey", "[ConfigPath]/pkiuser/own/private/user.pem" },
    { "PinnedCertificatesLocation", "[ConfigPath]/pkiclient/pinned/" },
};

std::string trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    std::string t = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // One pair of quotes comes off after the outer blanks, so blanks inside quotes survive. The
    // size test keeps a lone quote from counting as both ends.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        t = t.substr(1, t.size() - 2);
    return t;
}

// The keys of one group of an INI file; a file that cannot be read gives none.
std::map<std::string, std::string> readGroup(const std::string &path, const std::string &group)
{
    std::map<std::string, std::string> values;
    std::string text;
    if (!UaFiles::readFile(path, text, 1 << 20))
        return values;
    std::string current;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trim(text.substr(at, end - at));
        // For a last line without a newline this lands one past the text's size, which ends the
        // loop.
        at = end + 1;
        // Blank lines must go first, since the tests that follow look at the line's first and last
        // characters.
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            current = trim(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t equals = line.find('=');
        // Only the first '=' splits, so a value may contain more of them. A key given twice keeps
        // its last value, and a group that appears twice is merged.
        if (current == group && equals != std::string::npos)
            values[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return values;
}

std::string replaceMarker(const std::string &text, const std::string &marker, const std::string &folder)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return text;
    std::string out = folder.substr(0, 511);
    // The text after the marker usually brings its own '/', so the folder gives up one:
    // "/opt/hmi/" with "[ConfigPath]/pkiclient/pinned/" becomes "/opt/hmi/pkiclient/pinned/". Only
    // the first marker is replaced, and the result is cut to 511 characters.
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    out += text.substr(at + marker.size());
    if (out.size() > 511)
        out.resize(511);
    return out;
}

UaCertificateName certificateName(const std::string &commonName)
{
    UaCertificateName name;
    name.commonName = commonName;
    name.organization = "Organization";
    name.organizationUnit = "Unit";
    name.locality = "LocationName";
    name.state = "Province";
    name.country = "CN";
    name.domainComponent = "HMI_Client";
    return name;
}

void makeFolderOf(const std::string &path)
{
    // A location ending in '/' is a folder itself, else the file's folder.
    const std::string folder = !path.empty() && path.back() == '/' ? path : UaFiles::folderOf(path);
    if (!folder.empty())
        UaFiles::makeFolders(folder);
}

} // namespace

Configuration::~Configuration() = default;

int Configuration::loadConfiguration(const std::string &iniPath)
{
    const std::map<std::string, std::string> values = readGroup(iniPath, kGroup);
    std::string *targets[] = { &trustListLocation,   &revocationListLocation, &issuersCertificatesLocation,
                               &issuersRevocationListLocation, &clientCertificate, &clientPrivateKey,
                               &userCertificatePath, &userPrivateKeyPath, &pinnedCertificatesLocation };
    // Checks only that the counts agree, not the order; a new path needs its row and its target at
    // the same index.
    static_assert(sizeof targets / sizeof targets[0] == sizeof kDefaults / sizeof kDefaults[0], "one default per path");
    for (size_t i = 0; i < sizeof targets / sizeof targets[0]; ++i) {
        const auto found = values.find(kDefaults[i].key);
        // The default stands in only for an absent key; a key present with nothing after '=' gives
        // an empty path.
        const std::string raw = found != values.end() ? found->second : kDefaults[i].value;
        *targets[i] = replaceConfigPath(replaceApplicationPath(raw, m_appDir), m_appDir);
    }
    return 0;
}

std::string Configuration::replaceApplicationPath(const std::string &text, const std::string &folder)
{
    return replaceMarker(text, "[ApplicationPath]", folder);
}

std::string Configuration::replaceConfigPath(const std::string &text, const std::string &folder)
{
    return replaceMarker(text, "[ConfigPath]", folder);
}

int Configuration::setupSecurity(UaCertificate &certificate, UaPrivateKey &key, UaTrustList &trustList)
{
    // The folders must exist before a new pair can be written into them. A failure here is not
    // reported at once but shows in the later steps.
    for (const std::string *path : { &clientCertificate, &clientPrivateKey, &trustListLocation,
                                     &revocationListLocation, &issuersCertificatesLocation,
                                     &issuersRevocationListLocation })
        makeFolderOf(*path);
    // The certificate alone decides: when it loads, no pair is made, and a missing key then ends
    // in ClientCertificateFailed below.
    if (UaCertificate::loadDer(clientCertificate).isNull()) {
        UaTrace::log(UaTrace::Info, "client certificate missing: a new one is made at " + clientCertificate);
        const UaPrivateKey made = UaPrivateKey::generateRsa(2048);
        UaCertificateRequest request;
        request.subject = certificateName("HMI_KR5500");
        request.applicationUri = "urn:HMI:Velantra::KR5500";
        request.dnsNames = { "HMI_Client" };
        // 1825 days of 86400 seconds, five years of 365 days.
        request.validSeconds = 157680000;
        const UaCertificate created = UaCertificate::createSelfSigned(request, made);
        // A failed write shows when the files are read back below.
        made.savePem(clientPrivateKey);
        created.saveDer(clientCertificate);
    }
    trustList = UaTrustList(trustListLocation, revocationListLocation, issuersCertificatesLocation,
                            issuersRevocationListLocation);
    if (!trustList.makeFolders())
        return OpcUaResult::CertificateStoreFailed;
    // Reached only once the store folders exist, so on CertificateStoreFailed certificate and key
    // are left as the caller passed them, while trustList has already been replaced.
    certificate = UaCertificate::loadDer(clientCertificate);
    key = UaPrivateKey::loadPem(clientPrivateKey);
    if (certificate.isNull() || key.isNull() || !key.isRsa())
        return OpcUaResult::ClientCertificateFailed;
    return OpcUaResult::Ok;
}

int Configuration::loadUserCertificate()
{
    makeFolderOf(userCertificatePath);
    makeFolderOf(userPrivateKeyPath);
    // A certificate fits only the key it was made with, so one missing file replaces both.
    if (!UaFiles::exists(userCertificatePath) || !UaFiles::exists(userPrivateKeyPath)) {
        const UaPrivateKey made = UaPrivateKey::generateRsa(2048);
        UaCertificateRequest request;
        // The user name becomes the certificate's common name, so setUserName has to be called
        // before the pair is first made; later changes do not alter existing files.
        request.subject = certificateName(m_userName.empty() ? "Authenticated" : m_userName);
        request.applicationUri = "UserCertificate";
        // 365 days of 86400 seconds.
        request.validSeconds = 31536000;
        const UaCertificate created = UaCertificate::createSelfSigned(request, made);
        if (created.isNull() || !created.saveDer(userCertificatePath) || !made.savePem(userPrivateKeyPath))
            return OpcUaResult::UserCertificateWriteFailed;
    }
    const UaCertificate certificate = UaCertificate::loadDer(userCertificatePath);
    if (certificate.isNull() || !certificate.isValidNow())
        return OpcUaResult::UserCertificateInvalid;
    m_userCertificate = certificate.der();
    // Built only to make its folders; the list itself is dropped on return.
    const UaTrustList store(trustListLocation, revocationListLocation, std::string(), std::string());
    if (!store.makeFolders())
        return OpcUaResult::UserKeyStoreFailed;
    const UaPrivateKey key = UaPrivateKey::loadPem(userPrivateKeyPath);
    if (key.isNull())
        return OpcUaResult::UserKeyFailed;
    if (!key.isRsa())
        return OpcUaResult::UserKeyNotRsa;
    // Set last, so the certificate and key members belong together only after Ok.
    m_userPrivateKey = key.toPem();
    return OpcUaResult::Ok;
}
