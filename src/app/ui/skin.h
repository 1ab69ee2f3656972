// The skin engine: a skin is a folder holding "skin.ini" (named colours) and
// "style.qss" (a Qt style sheet using the colours as @Name@). Built-in skins
// are compiled in; more can be put in ApplicationPath()/Skins/<name>/.
// Hue and Saturation turn every colour of the skin.
//
// Windows take their look from the application style sheet and palette; they
// name their parts so that the sheet reaches them:
//   QWidget#TitleBar, QLabel#TitleText, title-bar button #btnClose,
//   QFrame#Panel, QFrame#Display, QLabel#TimeDisplay, QLabel#Marquee,
//   QLabel#Caption, buttons with the property role="transport".
// Colours for custom painting (visuals, meters): TSkin::Current().Colour().
#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QApplication;

class TSkin {
public:
    // In their fixed order; the second is the default.
    static QStringList BuiltInSkins();
    static QString DefaultSkinName();
    // Built-in skins, then the folders of skinsFolder holding a "skin.ini".
    static QStringList AvailableSkins(const QString& skinsFolder);
    // A skin of the user's folder wins over a built-in one of the same name.
    static std::optional<TSkin> Load(const QString& name, const QString& skinsFolder, int hue = 0,
                                     int saturation = 0);
    // From the texts of the two files (tests, fuzzing).
    static TSkin FromTexts(const QString& name, const QByteArray& ini, const QString& qss,
                           int hue = 0, int saturation = 0);

    const QString& name() const { return m_name; }
    int hue() const { return m_hue; }
    int saturation() const { return m_saturation; }
    // A named colour of the skin (shifted); `fallback` when the skin lacks it.
    QColor Colour(const QString& role, QColor fallback = QColor()) const;
    QColor accent1() const { return Colour(QStringLiteral("Accent1")); }
    QColor accent2() const { return Colour(QStringLiteral("Accent2")); }
    QColor fontColour() const { return Colour(QStringLiteral("Font")); }
    // The blend colour of the program's icons.
    QColor iconTint() const { return m_iconTint; }
    const QPalette& palette() const { return m_palette; }
    const QString& styleSheet() const { return m_styleSheet; }

    // A monochrome icon image drawn in the tint (its alpha kept).
    QPixmap Tinted(const QPixmap& image) const;
    QIcon TintedIcon(const QIcon& icon, QSize size = QSize(16, 16)) const;

    void ApplyTo(QApplication& app) const;

    // The skin in use. Before any skin is set: the default built-in one.
    static const TSkin& Current();
    // Applies the skin to the application and tells the windows.
    static void SetCurrent(const TSkin& skin);

private:
    QString m_name;
    int m_hue = 0;
    int m_saturation = 0;
    QHash<QString, QColor> m_colours;
    QColor m_iconTint;
    QPalette m_palette;
    QString m_styleSheet;
};

class TSkinEvents : public QObject {
    Q_OBJECT
public:
    static TSkinEvents& Instance();
Q_SIGNALS:
    // After every skin change: time displays and curves repaint, colour pages refresh.
    void skinChanged();
};

// Walks a style sheet's "@Name@" placeholders (Name: ASCII letters and
// digits). Calls `each` with the text before every placeholder and its name,
// and once at the end with the rest of the text and a null name.
void ForEachPlaceholder(QStringView sheet,
                        const std::function<void(QStringView text, QStringView name)>& each);
