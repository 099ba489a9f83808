#ifndef MOSQUITTOBROKER_H
#define MOSQUITTOBROKER_H

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A mosquitto broker of a test's own: a private folder (configuration,
// persistence, password file) and a free port on 127.0.0.1, never a system
// service. Stopped (SIGTERM, so that it saves its persistence) and started
// again on the same port to play an outage.
class MosquittoBroker
{
public:
    struct Options
    {
        bool persistence = false;
        // Users with passwords: anonymous clients are refused then.
        QMap<QString, QString> users;
        // TLS: the listener's certificate and key, and the CA clients are
        // checked against when requireClientCertificate is set.
        QString certFile;
        QString keyFile;
        QString caFile;
        bool requireClientCertificate = false;
        // Further lines of the configuration, as mosquitto.conf has them.
        QStringList extraLines;
    };

    MosquittoBroker();
    explicit MosquittoBroker(const Options &options);
    ~MosquittoBroker();

    static bool available();

    // Starts on a free port (the first start) or the port it had, and waits
    // until it accepts connections.
    bool start();
    void stop();
    bool isRunning() const;
    quint16 port() const { return m_port; }
    QString folder() const { return m_folder.path(); }
    QString errorString() const { return m_error; }
    // What the broker wrote to its log.
    QString log() const;

private:
    Q_DISABLE_COPY(MosquittoBroker)

    bool writeConfiguration(quint16 port);
    bool startOn(quint16 port);

    Options m_options;
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

#endif
