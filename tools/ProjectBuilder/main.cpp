#include "ProjectBuilder.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    if (arguments.size() != 3) {
        err << "usage: ProjectBuilder <description.json> <project-folder>\n";
        return 2;
    }
    QString error;
    if (!ProjectBuilder().buildFromFile(arguments.at(1), arguments.at(2), &error)) {
        err << "ProjectBuilder: " << error << '\n';
        return 1;
    }
    return 0;
}
