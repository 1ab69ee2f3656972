#include "engine/stream/stream_title.h"

#include "playlist/playlist_entry.h"

#include <QStringDecoder>

namespace {
constexpr std::string_view Field = "StreamTitle=";

std::string_view FieldValue(std::string_view block, size_t start) {
    if (start < block.size() && (block[start] == '\'' || block[start] == '"')) {
        const char quote = block[start++];
        const char closing[] = {quote, ';'};
        const size_t end = block.find(std::string_view(closing, 2), start);
        if (end != std::string_view::npos)
            return block.substr(start, end - start);
        std::string_view rest = block.substr(start);
        if (!rest.empty() && rest.back() == quote)
            rest.remove_suffix(1);
        return rest;
    }
    const size_t end = block.find(';', start);
    return block.substr(start,
                        end == std::string_view::npos ? std::string_view::npos : end - start);
}

QString Decode(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}
} // namespace

std::optional<QString> StreamTitleValue(std::string_view metadata) {
    // A block is padded with zero bytes up to its 16-byte size.
    const size_t nul = metadata.find('\0');
    if (nul != std::string_view::npos)
        metadata = metadata.substr(0, nul);
    const size_t at = metadata.find(Field);
    if (at == std::string_view::npos)
        return std::nullopt;
    return Decode(FieldValue(metadata, at + Field.size()));
}

std::optional<TStreamTitle> ParseStreamTitleText(std::string_view metadata) {
    const std::optional<QString> value = StreamTitleValue(metadata);
    if (!value)
        return std::nullopt;
    const QString& announced = *value;
    TStreamTitle result;
    const qsizetype dash = announced.indexOf(u'-');
    if (dash < 0) {
        result.title = announced;
        return result;
    }
    QString artist = announced.left(dash);
    while (!artist.isEmpty() && artist.back().isSpace())
        artist.chop(1);
    QString title = announced.mid(dash + 1);
    qsizetype lead = 0;
    while (lead < title.size() && title[lead].isSpace())
        ++lead;
    result.artist = artist;
    result.title = title.mid(lead);
    return result;
}

bool ApplyStreamTitle(TPlaylistEntry& entry, std::string_view metadata) {
    const std::optional<TStreamTitle> parsed = ParseStreamTitleText(metadata);
    if (!parsed)
        return false;
    if (parsed->artist)
        entry.Artist.set(*parsed->artist);
    entry.Title.set(parsed->title);
    return true;
}
