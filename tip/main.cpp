#include "MouseHandle.h"
#include "TipWidget.h"

#include <QApplication>

#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    // "-platform" alone names the model message: Qt would take it for its own
    // option wanting a value, so it leaves the list before Qt reads it.
    std::vector<char *> arguments(argv, argv + argc);
    QString tipArgument;
    if (argc == 2 && std::strcmp(argv[1], "-platform") == 0) {
        tipArgument = QStringLiteral("-platform");
        arguments.pop_back();
    }
    int qtArgc = int(arguments.size());
    arguments.push_back(nullptr);
    QApplication application(qtArgc, arguments.data());
    MouseHandle mouse;
    if (tipArgument.isEmpty() && application.arguments().size() > 1)
        tipArgument = application.arguments().at(1);
    TipWidget tip(tipArgument);
    if (tip.endsAtOnce())
        return 0;
    QFont font(QStringLiteral("Droid Sans Fallback"));
    font.setPixelSize(16);
    QApplication::setFont(font);
    tip.showOnScreen();
    return application.exec();
}
