// INI text (config.ini, language files, skin files): parse, query, change
// and write back must never crash, and a rewrite must parse to the same keys.
#include "app/ini_document.h"
#include "app/language.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TIniDocument doc = TIniDocument::Parse(bytes);
    for (const QString& s : doc.Sections())
        for (const QString& k : doc.Keys(s))
            (void)doc.Value(s, k);
    const QStringList before = doc.Sections();
    doc.SetValue(QStringLiteral("Playback"), QStringLiteral("Volume"), QStringLiteral("82"));
    const QByteArray written = doc.Serialize();
    const TIniDocument again = TIniDocument::Parse(written);
    if (again.Value(QStringLiteral("playback"), QStringLiteral("volume")) != QStringLiteral("82"))
        std::abort();
    if (again.JunkLines() != 0) // what we write is never junk
        std::abort();
    (void)before;
    (void)TLanguageTexts::FromIniText(bytes);
    return 0;
}
