/*
 * Command line entry: reads the options, builds the project folder from the description and, if
 * asked, packs an archive afterwards. The exit code is 0 for success, 1 for a failed build or
 * archive and 2 for wrong usage.
 */
#include "ProjectArchiveWriter.h"
#include "ProjectBuilder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QTextStream err(stderr);
    ProjectBuilder builder;
    QString archive;
    // Options are taken in pairs from the front while more than two arguments remain, which
    // reserves the last two for the description and the folder. An unknown option ends the loop
    // with too many arguments left, so the usage text follows.
    while (arguments.size() > 2 && arguments.at(0).startsWith(QLatin1String("--"))) {
        if (arguments.at(0) == QLatin1String("--resources"))
            builder.setPlainResourceFolder(arguments.at(1));
        else if (arguments.at(0) == QLatin1String("--archive"))
            archive = arguments.at(1);
        else
            break;
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 2) {
        err << "usage: ProjectBuilder [--resources <folder>] [--archive <zip>] <description.json> <project-folder>\n";
        return 2;
    }
    QString error;
    if (!builder.buildFromFile(arguments.at(0), arguments.at(1), &error)) {
        err << "ProjectBuilder: " << error << '\n';
        return 1;
    }
    // The archive step receives the project folder, so it runs only after a successful build.
    if (!archive.isEmpty()) {
        QFile file(arguments.at(0));
        const QJsonObject description = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
        if (!ProjectArchiveWriter::write(description.value(QLatin1String("archive")).toObject(), arguments.at(1), archive, &error)) {
            err << "ProjectBuilder: " << error << '\n';
            return 1;
        }
    }
    return 0;
}
