// The station's title announcement in an ICY metadata block, such as
//     StreamTitle='Alpha Band - First Song';StreamUrl='';
// split into artist and title at the first "-".
//
// The field's value runs from after "StreamTitle=" and its opening quote to
// the closing quote that precedes a ";" (so a ";" inside the title is kept);
// a value without quotes ends at the first ";", a value without a ";" at the
// end of the block. Bytes that are not valid UTF-8 are read as Latin-1, the
// other encoding stations commonly send.
#pragma once

#include <QString>

#include <optional>
#include <string_view>

struct TPlaylistEntry;

struct TStreamTitle {
    QString title;
    std::optional<QString> artist; // unset when the value has no "-"
};

// The announced text as sent ("Artist - Song"); nullopt without "StreamTitle=".
std::optional<QString> StreamTitleValue(std::string_view metadata);
// nullopt when the block has no "StreamTitle=".
std::optional<TStreamTitle> ParseStreamTitleText(std::string_view metadata);
// Writes the parsed artist (when there is one) and title into the entry, each
// cut to its 80-byte field. false (entry untouched) without "StreamTitle=".
bool ApplyStreamTitle(TPlaylistEntry& entry, std::string_view metadata);
