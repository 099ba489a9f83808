#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QByteArray>
#include <QList>
#include <QString>

// The runtime program's command line. An argument is an option when it
// starts with '-' and has exactly three characters, or a blank as its fourth:
// "-d" followed by a character sets the debug capture ('0' nothing, '2' 4,
// '3' 6, any other 2), "-l" followed by a digit the log level. Everything
// else, other options included, stays in order as a positional argument:
// the first is the project folder, the second the project name.
class CommandLine
{
public:
    static constexpr int kDefaultCapture = 2;
    static constexpr int kDefaultLogLevel = 3;

    explicit CommandLine(const QList<QByteArray> &arguments);
    CommandLine(int argc, char **argv);

    int debugCapture() const { return m_capture; }
    int logLevel() const { return m_logLevel; }
    bool installsMessageHandler() const { return m_capture != 0; }
    // The program name, then the positional arguments: what the application
    // object is given.
    const QList<QByteArray> &filteredArguments() const { return m_filtered; }

    // Positional argument 1 (local 8-bit, entities decoded), else
    // "<programFolder>/default".
    QString projectFolder(const QString &programFolder) const;
    // Positional argument 2, else "default".
    QString projectName() const;

    // "&pound;" -> "#", "&percent;" -> "%", "&comma;" -> ",", "&quote;" -> "'".
    static QString decodeFolder(QString folder);

private:
    void parse(const QList<QByteArray> &arguments);
    bool takeOption(const QByteArray &argument);

    int m_capture = kDefaultCapture;
    int m_logLevel = kDefaultLogLevel;
    QList<QByteArray> m_filtered;
};

#endif
