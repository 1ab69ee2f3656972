/*
 * Looks up a tag editor message through Msg and falls back to the built-in English table when the
 * catalogue lacks it. Every "%s" is then replaced by arg. A name found in neither place comes back
 * as the name itself.
 */
#include "tags/ui/tag_messages.h"

#include "app/messages.h"

#include <cstring>

namespace {
struct TDefault {
    const char* name;
    const char* text;
};
constexpr TDefault Defaults[] = {
    {"SBytes", "bytes"},
    {"SCantReadFileTag", "Can not read tag from the file: %s"},
    {"SCantRemoveFileTag", "Can not remove tag from the file: %s"},
    {"SCantSaveFileTag", "Can not save tag to the file: %s"},
    {"SFileDoesNotExist", "The file does not exist: %s"},
    {"SFileTagRemoved", "Tag succesfully removed!"},
    {"SFileTagSaved", "Tag succesfully saved!"},
    {"SNo", "No"},
    {"SUnknownArtist", "Unknown Artist"},
    {"SYes", "Yes"},
};
} // namespace

QString TagMessage(const char* name, const QString& arg) {
    QString text = Msg(name);
    // Msg returning the name unchanged is taken to mean that the catalogue has no entry for it.
    if (text == QLatin1String(name)) {
        for (const TDefault& d : Defaults)
            if (std::strcmp(d.name, name) == 0)
                text = QString::fromUtf8(d.text);
    }
    // Every occurrence of "%s" is replaced, and an empty arg simply removes them.
    return text.replace(QLatin1String("%s"), arg);
}
