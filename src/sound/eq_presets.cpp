/*
 * Reads and writes the preset file through an in-memory INI document. Each public call loads the
 * whole file, works on the numbered preset sections and the count, and stores any change back in
 * one atomic write. Rows in the API are zero-based while sections are one-based, so row r lives in
 * section r + 1. Nothing but the file name is kept between calls.
 */
#include "sound/eq_presets.h"

#include "app/app_path.h"
#include "app/ini_document.h"
#include "app/safe_file.h"
#include "sound/sound_messages.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ks {

namespace {
const QString kCountSection = QStringLiteral("EqPresets");
const QString kCount = QStringLiteral("Count");
const QString kNoName = QStringLiteral("no name");

QString Section(int number) {
    return QStringLiteral("Preset%1").arg(number);
}
QString BarKey(int i) {
    return QStringLiteral("EQ%1").arg(i + 1);
}

// Each operation reads the whole file and, when it changes anything, replaces
// it in one atomic step, so a crash never leaves a half-moved list behind.
// nullopt: the file exists but cannot be read (then nothing is written over it).
std::optional<TIniDocument> LoadDoc(const QString& fileName) {
    QFile f(fileName);
    // A missing file counts as an empty document, so the first save creates it with count 1.
    if (!f.exists())
        return TIniDocument{};
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return TIniDocument::Parse(f.readAll());
}

bool StoreDoc(const QString& fileName, const TIniDocument& doc) {
    // Lines the parser could not read are dropped by the rewrite: keep the
    // file as it was aside first.
    if (doc.JunkLines() > 0 && QFile::exists(fileName) && KeepAside(fileName).isEmpty())
        return false;
    return WriteFileAtomically(fileName, doc.Serialize());
}

// A missing key, blank text or non-numeric text all give def; surrounding whitespace is ignored.
int ReadInt(const TIniDocument& doc, const QString& section, const QString& key, int def) {
    bool ok = false;
    const int v = doc.Value(section, key).value_or(QString()).trimmed().toInt(&ok);
    return ok ? v : def;
}

// Absent keys fall back to "no name", zero bars and zero reverb. Values are not clamped to the
// slider ranges here.
TEqPreset ReadPreset(const TIniDocument& doc, int number) {
    TEqPreset p;
    const QString s = Section(number);
    p.name = doc.Value(s, QStringLiteral("Name")).value_or(kNoName);
    for (int i = 0; i < kBandCount; ++i)
        p.bars[i] = ReadInt(doc, s, BarKey(i), 0);
    p.reverb = ReadInt(doc, s, QStringLiteral("Reverb"), 0);
    return p;
}

void WritePreset(TIniDocument& doc, int number, const TEqPreset& p) {
    const QString s = Section(number);
    doc.SetValue(s, QStringLiteral("Name"), p.name);
    for (int i = 0; i < kBandCount; ++i)
        doc.SetValue(s, BarKey(i), QString::number(p.bars[i]));
    doc.SetValue(s, QStringLiteral("Reverb"), QString::number(p.reverb));
}

int ReadCount(const TIniDocument& doc) {
    // A negative or unreadable count is treated as an empty list.
    return std::max(0, ReadInt(doc, kCountSection, kCount, 0));
}
void WriteCount(TIniDocument& doc, int count) {
    doc.SetValue(kCountSection, kCount, QString::number(count));
}
} // namespace

QString TEqPresetFile::DefaultFileName() {
    return ApplicationPath() + QStringLiteral("eqpreset.ini");
}

const std::array<TEqPreset, 12>& TEqPresetFile::BuiltIns() {
    static const std::array<TEqPreset, 12> presets = {{
        {QStringLiteral("Flat"), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {QStringLiteral("Classical"), {0, 0, 0, 0, 0, 0, 0, 7, 7, 15}, 4},
        {QStringLiteral("Club"), {0, 0, 0, -5, -7, -7, -7, -7, -7, 0}, 2},
        {QStringLiteral("Dance"), {-9, -10, -6, -3, 0, 0, 5, 7, 7, 0}, 2},
        {QStringLiteral("Pop"), {4, 4, -5, -6, -7, -6, 4, 4, 4, 4}, 0},
        {QStringLiteral("Reggae"), {0, 0, 0, 4, 6, 0, -7, -7, -7, 0}, 2},
        {QStringLiteral("Rock"), {-8, -7, -6, 6, 8, 6, -6, -9, -9, -11}, 4},
        {QStringLiteral("Techno"), {-7, -7, -6, 0, 6, 6, 0, -7, -7, -8}, 2},
        {QStringLiteral("Live"), {6, 6, 0, -6, -6, -7, -7, -6, -6, -4}, 6},
        {QStringLiteral("Full Bass"), {-10, -10, -10, -10, -7, -3, 6, 8, 8, 10}, 0},
        {QStringLiteral("Full Treble"), {15, 15, 14, 14, 5, -2, -6, -10, -10, -10}, 0},
        {QStringLiteral("My Favorite Preset"), {0, -2, -5, -3, -2, 0, 0, -2, -4, -5}, 2},
    }};
    return presets;
}

bool TEqPresetFile::writeBuiltInsIfMissing() const {
    if (QFileInfo::exists(m_fileName))
        return false;
    TIniDocument doc;
    // Sections are numbered 1 to 12 in BuiltIns order, and the count is written as 12.
    int number = 0;
    for (const TEqPreset& p : BuiltIns())
        WritePreset(doc, ++number, p);
    WriteCount(doc, number);
    return StoreDoc(m_fileName, doc);
}

QStringList TEqPresetFile::names() const {
    QStringList list;
    // An unreadable file is listed as empty rather than failing.
    const TIniDocument doc = LoadDoc(m_fileName).value_or(TIniDocument{});
    const int count = ReadCount(doc);
    for (int k = 1; k <= count; ++k)
        list << doc.Value(Section(k), QStringLiteral("Name")).value_or(kNoName);
    return list;
}

std::optional<TEqPreset> TEqPresetFile::load(int row) const {
    const TIniDocument doc = LoadDoc(m_fileName).value_or(TIniDocument{});
    // Row 0 is Preset1; a row at or past the count gives nullopt.
    if (row < 0 || row >= ReadCount(doc))
        return std::nullopt;
    return ReadPreset(doc, row + 1);
}

QString TEqPresetFile::validateName(const QString& name) {
    if (name.trimmed().isEmpty())
        return SoundMsg("SPresetNameEmpty");
    // These characters would end the key or open a section in the INI syntax.
    for (QChar c : name)
        if (c == u'=' || c == u'[' || c == u']' || c == u'\n' || c == u'\r')
            return SoundMsg("SPresetNameInvalid");
    return {};
}

int TEqPresetFile::save(const TEqPreset& preset) const {
    // A name that validateName rejects, or an unreadable file, returns -1 and leaves the file
    // untouched.
    if (!validateName(preset.name).isEmpty())
        return -1;
    auto doc = LoadDoc(m_fileName);
    if (!doc)
        return -1;
    QStringList list;
    for (int k = 1; k <= ReadCount(*doc); ++k)
        list << doc->Value(Section(k), QStringLiteral("Name")).value_or(kNoName);
    int row = -1;
    // The first name that matches without regard to case wins. With Flat and Rock stored, saving
    // "rock" overwrites row 1 (Preset2) and stores the new spelling.
    for (int i = 0; i < list.size() && row < 0; ++i)
        if (list[i].compare(preset.name, Qt::CaseInsensitive) == 0)
            row = i;
    int count = list.size();
    // With no match the preset is appended: count 2 gives row 2, written to Preset3, and count 3.
    if (row < 0) {
        row = count;
        count = row + 1;
    }
    WritePreset(*doc, row + 1, preset);
    WriteCount(*doc, count);
    // Returns -1 when the atomic write fails.
    return StoreDoc(m_fileName, *doc) ? row : -1;
}

bool TEqPresetFile::remove(int row) const {
    auto doc = LoadDoc(m_fileName);
    if (!doc)
        return false;
    const int count = ReadCount(*doc);
    if (row < 0 || row >= count)
        return false;
    // Later presets shift down one section, then the last section is dropped. With count 5 and row
    // 1, Preset3 to Preset5 are copied into Preset2 to Preset4, Preset5 is removed and count 4 is
    // stored.
    for (int m = row + 2; m <= count; ++m)
        WritePreset(*doc, m - 1, ReadPreset(*doc, m));
    doc->RemoveSection(Section(count));
    WriteCount(*doc, count - 1);
    return StoreDoc(m_fileName, *doc);
}

} // namespace ks
