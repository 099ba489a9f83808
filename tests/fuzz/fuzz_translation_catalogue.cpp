// A translation catalogue (".qm") as a project brings it, through the check
// the runtime runs before QTranslator::load; a catalogue it lets through is
// loaded and looked up with keys of the input's own and of the builder's
// contexts, as a screen's texts would be. Seeds: builder-made catalogues.
#include "TranslationCatalogueValidator.h"

#include <QByteArray>
#include <QTranslator>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of its own on the heap: a read past its end is the sanitizer's to see.
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    if (!TranslationCatalogueValidator::check(bytes))
        return 0;
    QTranslator translator;
    if (!translator.load(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()))
        return 0;
    // Keys the demo's screens ask for, plus runs of the input itself: every
    // hash the file holds is then likely to be met now and then.
    static const char *const kKeys[] = { "101_text", "111_text", "1_alarm", "12_text", "", "x" };
    static const char *const kContexts[] = { "ScreenScene", "AlarmView", "" };
    for (const char *context : kContexts) {
        for (const char *key : kKeys)
            translator.translate(context, key, nullptr, -1);
    }
    for (int at = 0; at + 8 <= bytes.size(); at += 8) {
        const QByteArray key = bytes.mid(at, 8);
        translator.translate("ScreenScene", key.constData());
        translator.translate("ScreenScene", key.constData(), "c", 2);
    }
    return 0;
}
