/*
 * Loads a skin from a folder's skin.ini colours and style.qss sheet, shifts every colour by hue
 * and saturation, and turns the colours into a palette, an icon tint and a sheet with its @Name@
 * placeholders filled in. Load finds the folder, looking in the user's folder before the built-in
 * resources, and reads both files, falling back to the default skin's sheet. FromTexts does the
 * rest without touching files. One process-wide current skin lives in a static pointer: Current
 * builds the default on first use, and SetCurrent replaces it, applies it to the running
 * QApplication and emits skinChanged through the TSkinEvents singleton.
 */
#include "app/ui/skin.h"

#include "app/debug_log.h"
#include "app/ini_document.h"
#include "app/skin_colours.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <memory>

namespace {
// The order matters: DefaultSkinName takes index 1 and BuiltInSkins lists them in this order.
const char* const BuiltIn[] = {"Daylight", "Midnight"};
// Either skin file larger than 1024 * 1024 bytes is refused and read as empty.
constexpr qint64 MaxSkinFileSize = 1024 * 1024;

QByteArray ReadSmallFile(const QString& name) {
    QFile f(name);
    // A file that is too large or cannot be opened gives empty bytes, which callers treat the same
    // as a missing file.
    if (f.size() > MaxSkinFileSize || !f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Returns the folder to load the skin from, or an empty string when the name is rejected or no
// skin.ini is found for it.
QString FolderOf(const QString& name, const QString& skinsFolder) {
    // A skin name is a plain folder name: no separators, no "..".
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name.startsWith('.'))
        return QString();
    // The user's folder is tried first, so it shadows a built-in skin of the same name.
    const QString user = skinsFolder + '/' + name;
    // An empty skinsFolder skips this check, since "/name" would otherwise point at the filesystem
    // root.
    if (!skinsFolder.isEmpty() && QFile::exists(user + "/skin.ini"))
        return user;
    // ":/" is Qt's resource prefix, so built-in skins are read from the compiled-in resources.
    const QString builtIn = QStringLiteral(":/skins/") + name;
    if (QFile::exists(builtIn + "/skin.ini"))
        return builtIn;
    return QString();
}

// Maps skin colour names onto palette roles. Several fallbacks are other skin colours looked up
// with no fallback of their own, so they are only as complete as the skin.
QPalette BuildPalette(const TSkin& s) {
    QPalette p;
    auto set = [&](QPalette::ColorRole role, const char* name, QColor fallback) {
        p.setColor(role, s.Colour(name, fallback));
    };
    set(QPalette::Window, "Window", QColor(0x16, 0x1a, 0x22));
    set(QPalette::WindowText, "WindowText", Qt::white);
    set(QPalette::Base, "Base", Qt::black);
    set(QPalette::AlternateBase, "AlternateBase", s.Colour("Base"));
    set(QPalette::Text, "Text", s.Colour("WindowText"));
    set(QPalette::Button, "Button", s.Colour("Window"));
    set(QPalette::ButtonText, "ButtonText", s.Colour("WindowText"));
    set(QPalette::Highlight, "Highlight", s.accent1());
    set(QPalette::HighlightedText, "HighlightedText", Qt::white);
    set(QPalette::ToolTipBase, "Title", s.Colour("Window"));
    set(QPalette::ToolTipText, "Text", s.Colour("WindowText"));
    set(QPalette::PlaceholderText, "Dim", Qt::gray);
    set(QPalette::Link, "Accent1", Qt::cyan);
    // Disabled text in all three text roles uses Dim, or grey when the skin has no Dim.
    const QColor dim = s.Colour("Dim", Qt::gray);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

// A function-local static, so the current skin is made on first use rather than during static
// initialisation.
std::unique_ptr<TSkin>& CurrentSkin() {
    static std::unique_ptr<TSkin> skin;
    return skin;
}

// Only ASCII letters and digits count; any other character ends a name.
bool IsNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}
} // namespace

// Keeps `done` as the start of the text not yet handed out. For example, in "a@X@b" the '@' at 1
// is followed by the name "X", which ends at 3 on another '@'. That gives each("a", "X") and sets
// done = 4, and the final call gets "b" with a null name.
void ForEachPlaceholder(QStringView sheet,
                        const std::function<void(QStringView text, QStringView name)>& each) {
    qsizetype done = 0;
    for (qsizetype at = sheet.indexOf(u'@'); at >= 0; at = sheet.indexOf(u'@', at)) {
        qsizetype end = at + 1;
        while (end < sheet.size() && IsNameChar(sheet[end]))
            ++end;
        // An empty name ("@@"), a name running to the end of the sheet, or a name ended by any
        // other character means this '@' opens no placeholder.
        if (end == at + 1 || end == sheet.size() || sheet[end] != u'@') {
            ++at; // not a placeholder: a later '@' may still open one
            continue;
        }
        each(sheet.mid(done, at - done), sheet.mid(at + 1, end - at - 1));
        // Resuming after the closing '@' stops it from also being taken as the opening of the next
        // placeholder.
        done = at = end + 1;
    }
    // Always called, even when the rest is empty, so the caller can tell the end by the null name.
    each(sheet.mid(done), QStringView());
}

QStringList TSkin::BuiltInSkins() {
    QStringList l;
    for (const char* n : BuiltIn)
        l << QString::fromLatin1(n);
    return l;
}

QString TSkin::DefaultSkinName() {
    return QString::fromLatin1(BuiltIn[1]);
}

QStringList TSkin::AvailableSkins(const QString& skinsFolder) {
    QStringList names = BuiltInSkins();
    const QDir dir(skinsFolder);
    // Entries come in name order, and a user folder named like a skin already listed is not added
    // a second time.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFile::exists(dir.filePath(sub + "/skin.ini")) && !names.contains(sub))
            names << sub;
    return names;
}

std::optional<TSkin> TSkin::Load(const QString& name, const QString& skinsFolder, int hue,
                                 int saturation) {
    const QString folder = FolderOf(name, skinsFolder);
    // A rejected or unknown name gives no skin at all rather than an empty one.
    if (folder.isEmpty())
        return std::nullopt;
    QString qss = QString::fromUtf8(ReadSmallFile(folder + "/style.qss"));
    // The default skin has no other sheet to fall back to, so an empty default sheet stays empty.
    if (qss.trimmed().isEmpty() && name != DefaultSkinName()) {
        // A skin without a readable sheet keeps its colours on the default sheet.
        DebugLog(QStringLiteral("Skin %1: style.qss cannot be read; the sheet of %2 is used")
                     .arg(name, DefaultSkinName()));
        qss = QString::fromUtf8(ReadSmallFile(QStringLiteral(":/skins/") + DefaultSkinName() +
                                              QStringLiteral("/style.qss")));
    }
    // skin.ini is always taken from the chosen folder; when it cannot be read, empty bytes are
    // passed on.
    return FromTexts(name, ReadSmallFile(folder + "/skin.ini"), qss, hue, saturation);
}

TSkin TSkin::FromTexts(const QString& name, const QByteArray& ini, const QString& qss, int hue,
                       int saturation) {
    TSkin s;
    s.m_name = name;
    // Out-of-range values are clamped rather than rejected; for example, hue 400 becomes 360 and
    // saturation -150 becomes -100.
    s.m_hue = std::clamp(hue, 0, 360);
    s.m_saturation = std::clamp(saturation, -100, 100);
    const TIniDocument doc = TIniDocument::Parse(ini);
    // Keys are stored lowercased so that lookups ignore case. Values QColor cannot parse are
    // dropped, and each kept colour is shifted once here rather than on every lookup.
    for (const QString& key : doc.Keys(QStringLiteral("Colors"))) {
        const QColor c = QColor::fromString(doc.Value("Colors", key).value_or(QString()));
        if (c.isValid())
            s.m_colours.insert(key.toLower(), ShiftColour(c, s.m_hue, s.m_saturation));
    }
    // The tint and palette are built only after all colours are in, since both read them through
    // Colour.
    s.m_iconTint = IconTint(s.fontColour(), s.accent1(), s.accent2());
    s.m_palette = BuildPalette(s);
    // @Name@ becomes the colour; unknown names become the text colour so
    // that a damaged sheet still parses. A hand scan, not a regular
    // expression: this runs at every start and the regex engine alone would
    // bring half a megabyte of its code into memory.
    QString sheet;
    QStringList unknown;
    ForEachPlaceholder(qss, [&](QStringView text, QStringView placeholder) {
        sheet += text;
        if (placeholder.isNull())
            return;
        const QString key = placeholder.toString();
        // Each unknown name is recorded once, so the log gets a single line listing them.
        if (!s.Colour(key).isValid() && !unknown.contains(key))
            unknown << key;
        // An unknown name gets the Text colour, or white when even Text is missing; name() writes
        // the colour as #rrggbb.
        sheet += s.Colour(key, s.Colour("Text", Qt::white)).name();
    });
    if (!unknown.isEmpty())
        DebugLog(QStringLiteral("Skin %1: unknown colours %2 in style.qss; the text colour is used")
                     .arg(name, unknown.join(QStringLiteral(", "))));
    s.m_styleSheet = sheet;
    return s;
}

QColor TSkin::Colour(const QString& role, QColor fallback) const {
    // Visuals and meters ask every frame: an ASCII name is lowered into a
    // kept buffer, with no string made per lookup.
    thread_local QString key;
    // The buffer is thread_local, so lookups from different threads never write into the same key.
    key.resize(role.size());
    QChar* lowered = key.data();
    for (qsizetype i = 0; i < role.size(); ++i) {
        const char16_t c = role[i].unicode();
        // On the first non-ASCII character it falls back to toLower on a new string, so the stored
        // lowercased key matches either way.
        if (c >= 0x80)
            return m_colours.value(role.toLower(), fallback);
        lowered[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c);
    }
    return m_colours.value(key, fallback);
}

QPixmap TSkin::Tinted(const QPixmap& image) const {
    QPixmap out(image.size());
    // Keeping the ratio makes the tinted copy draw at the same logical size on high-DPI screens.
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), m_iconTint);
    return out;
}

QIcon TSkin::TintedIcon(const QIcon& icon, QSize size) const {
    // Only the pixmap for `size` is tinted, so the returned icon holds that single size.
    return QIcon(Tinted(icon.pixmap(size)));
}

void TSkin::ApplyTo(QApplication& app) const {
    // The font is the application's, not the sheet's, so that a window may
    // still set its own with setFont.
    QFont font = app.font();
    // The families are listed in order of preference; the point size then replaces whatever the
    // application font had.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
    font.setPointSize(9);
    app.setFont(font);
    app.setPalette(m_palette);
    app.setStyleSheet(m_styleSheet);
}

const TSkin& TSkin::Current() {
    std::unique_ptr<TSkin>& skin = CurrentSkin();
    if (!skin)
        skin = std::make_unique<TSkin>(Load(DefaultSkinName(), QString()).value_or(TSkin{}));
    return *skin;
}

void TSkin::SetCurrent(const TSkin& skin) {
    // The skin is copied, so the caller's object may go away. It is stored before the signal, so
    // listeners that read Current see the new skin.
    CurrentSkin() = std::make_unique<TSkin>(skin);
    // Without a QApplication, as in a core-only process, the skin is only stored and announced.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        skin.ApplyTo(*app);
    Q_EMIT TSkinEvents::Instance().skinChanged();
}

// One shared signal source that every window can connect to.
TSkinEvents& TSkinEvents::Instance() {
    static TSkinEvents events;
    return events;
}
