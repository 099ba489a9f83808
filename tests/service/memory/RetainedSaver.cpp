// Saves the retained area again and again, each time with the next
// generation, until it is killed. Used by the power-cut test.
#include "RetainedDataFile.h"
#include "RetainedImages.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: retained_saver <directory>\n");
        return 2;
    }
    RetainedDataFile file(QString::fromLocal8Bit(argv[1]));
    quint32 generation = areaGeneration(file.load());
    std::printf("ready %u\n", generation);
    std::fflush(stdout);
    for (bool first = true;; first = false) {
        if (!file.save(generationArea(++generation))) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(file.errorString()));
            return 1;
        }
        // Once: from here on a kill always finds a newer whole save on disk.
        if (first) {
            std::printf("saved %u\n", generation);
            std::fflush(stdout);
        }
    }
}
