#include "ProjectBuilder.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QTextStream err(stderr);
    ProjectBuilder builder;
    if (arguments.size() == 4 && arguments.at(0) == QLatin1String("--resources")) {
        builder.setPlainResourceFolder(arguments.at(1));
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 2) {
        err << "usage: ProjectBuilder [--resources <folder>] <description.json> <project-folder>\n";
        return 2;
    }
    QString error;
    if (!builder.buildFromFile(arguments.at(0), arguments.at(1), &error)) {
        err << "ProjectBuilder: " << error << '\n';
        return 1;
    }
    return 0;
}
