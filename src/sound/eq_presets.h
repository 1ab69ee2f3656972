// "eqpreset.ini": named sets of the ten band positions and the reverb
// position, numbered densely from "Preset1" with the count in "EqPresets".
// The file is opened for each operation; every write is atomic.
#pragma once

#include "sound/eq_bands.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace ks {

struct TEqPreset {
    QString name;
    std::array<int, kBandCount> bars{};
    int reverb = 0;
};

class TEqPresetFile {
public:
    explicit TEqPresetFile(QString fileName) : m_fileName(std::move(fileName)) {}
    // ApplicationPath() + "eqpreset.ini".
    static QString DefaultFileName();
    static const std::array<TEqPreset, 12>& BuiltIns();

    const QString& fileName() const { return m_fileName; }

    // Writes the built-in presets when the file does not exist; never touches an existing file.
    bool writeBuiltInsIfMissing() const;
    QStringList names() const;
    std::optional<TEqPreset> load(int row) const; // nullopt for a row outside the list
    // Empty text when the name can be saved, else the message to show.
    static QString validateName(const QString& name);
    // Saves under the name (an existing one, compared without case, is overwritten).
    // Returns the row written, or -1 when the name is refused (file untouched).
    int save(const TEqPreset& preset) const;
    bool remove(int row) const;

private:
    QString m_fileName;
};

} // namespace ks
