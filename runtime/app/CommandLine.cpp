/*
 * Sorts the arguments once, in the constructor, into options, which only set two numbers, and the
 * filtered list, from which the project folder and name are later read by position. Those
 * positions count from the program name at entry 0.
 */
#include "CommandLine.h"

CommandLine::CommandLine(const QList<QByteArray> &arguments)
{
    parse(arguments);
}

CommandLine::CommandLine(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    parse(arguments);
}

void CommandLine::parse(const QList<QByteArray> &arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        // Entry 0 is kept untested, so a program name shaped like an option still holds its place
        // and the later positions do not shift.
        if (i == 0 || !takeOption(arguments.at(i)))
            m_filtered.append(arguments.at(i));
    }
}

bool CommandLine::takeOption(const QByteArray &a)
{
    // The size is tested before any at(), so a short argument is never indexed past its end. "-d2"
    // and "-d2 x" pass, "-d25" stays positional.
    const bool optionShape = a.size() >= 3 && a.at(0) == '-' && (a.size() == 3 || a.at(3) == ' ');
    if (!optionShape)
        return false;
    const char c = a.at(2);
    if (a.at(1) == 'd') {
        m_capture = c == '0' ? 0 : c == '2' ? 4 : c == '3' ? 6 : 2;
        return true;
    }
    if (a.at(1) == 'l') {
        // Only a digit is a level; anything else keeps the default.
        m_logLevel = (c >= '0' && c <= '9') ? c - '0' : kDefaultLogLevel;
        return true;
    }
    return false;
}

QString CommandLine::projectFolder(const QString &programFolder) const
{
    if (m_filtered.size() < 2)
        return programFolder + QStringLiteral("/default");
    return decodeFolder(QString::fromLocal8Bit(m_filtered.at(1)));
}

QString CommandLine::projectName() const
{
    return m_filtered.size() < 3 ? QStringLiteral("default") : QString::fromLocal8Bit(m_filtered.at(2));
}

QString CommandLine::decodeFolder(QString folder)
{
    folder.replace(QLatin1String("&pound;"), QLatin1String("#"));
    folder.replace(QLatin1String("&percent;"), QLatin1String("%"));
    folder.replace(QLatin1String("&comma;"), QLatin1String(","));
    folder.replace(QLatin1String("&quote;"), QLatin1String("'"));
    return folder;
}
