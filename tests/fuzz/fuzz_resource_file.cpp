// A whole resource file ("runtime.bin") through the check the runtime and the
// supervisor run before registering one; a file it lets through is registered
// and every entry listed and read, as the runtime's lookups would. Seeds:
// project builder output.
#include "ResourceFileValidator.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QResource>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of its own on the heap: a read past its end is the sanitizer's to see.
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    if (!ResourceFileValidator::check(bytes))
        return 0;
    const QString root = QStringLiteral("/fuzz");
    const auto *tree = reinterpret_cast<const uchar *>(bytes.constData());
    if (!QResource::registerResource(tree, root))
        return 0;
    {
        QDirIterator entries(QLatin1Char(':') + root, QDir::AllEntries | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
        int seen = 0;
        while (entries.hasNext() && ++seen < 4096) {
            QFile file(entries.next());
            if (file.open(QIODevice::ReadOnly))
                file.readAll();
        }
    }
    QResource::unregisterResource(tree, root);
    return 0;
}
