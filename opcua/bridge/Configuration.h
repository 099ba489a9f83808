#ifndef CONFIGURATION_H
#define CONFIGURATION_H

#include "UaCertificate.h"
#include "UaTrustList.h"

#include <string>
#include <vector>

// The client's certificate locations, read from "OpcUaClientConfig.ini"
// beside the program (group "UaClientConfig"; a missing file or key gives the
// default below the program's folder), and the application and user
// certificates made here on first use: RSA 2048, SHA-256, self-signed,
// private keys readable by their owner only in folders that are his alone.
class Configuration
{
public:
    Configuration() = default;
    virtual ~Configuration();

    // Reads the settings file into the nine paths, expanding the markers
    // with the application folder; always 0.
    int loadConfiguration(const std::string &iniPath);
    // "[ApplicationPath]" / "[ConfigPath]" anywhere in text: the folder
    // (without a trailing '/') followed by what follows the marker; what
    // came before the marker is dropped. Without the marker, text unchanged.
    static std::string replaceApplicationPath(const std::string &text, const std::string &folder);
    static std::string replaceConfigPath(const std::string &text, const std::string &folder);

    // The client's certificate and key (made on first use) and the trust
    // list: 0, 20 (store) or 21 (certificate or key).
    int setupSecurity(UaCertificate &certificate, UaPrivateKey &key, UaTrustList &trustList);
    // The user certificate and key (made when either file is missing): 0 or 24..28.
    int loadUserCertificate();

    void setApplicationFolder(const std::string &folder) { m_appDir = folder; }
    void setUserName(const std::string &name) { m_userName = name; }

    const std::vector<uint8_t> &userCertificate() const { return m_userCertificate; }
    const std::string &userPrivateKey() const { return m_userPrivateKey; }

    std::string trustListLocation;
    std::string revocationListLocation;
    std::string issuersCertificatesLocation;
    std::string issuersRevocationListLocation;
    std::string clientCertificate;
    std::string clientPrivateKey;
    std::string userCertificatePath;
    std::string userPrivateKeyPath;
    // Where the certificate each server showed at its first trusted use is
    // pinned ("PinnedCertificatesLocation"; beside the trust list, never in it).
    std::string pinnedCertificatesLocation;

private:
    std::vector<uint8_t> m_userCertificate;
    std::string m_userPrivateKey;
    std::string m_userName;
    std::string m_appDir;
};

#endif
