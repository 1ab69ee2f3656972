/*
 * Builds the miscellaneous page: a read-only shortcut list, a group of desktop check boxes whose
 * layout is kept for other code to extend, the language list and an update button. The constructor
 * creates and lays out the controls, leaves two of them disabled and one hidden, and ends with
 * Retranslate. Retranslate sets every caption and tooltip through OptText with English defaults.
 * Nothing here reads or stores settings; the owner fills and reads the public controls.
 */
#include "options/ui/misc_page.h"

#include "options/ui/options_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// English default of the shortcut list; the language file can replace the whole text under key
// memoShortcuts.
const char* const kShortcuts =
    "Ctrl+Alt+Insert : Play\nCtrl+Alt+Home : Pause\nCtrl+Alt+PageUp : Stop\n"
    "Ctrl+Alt+Up : Volume up\nCtrl+Alt+Down : Volume down\nCtrl+Alt+Left : Previous\n"
    "Ctrl+Alt+Right : Next\nCtrl+Alt+L : Add file\nCtrl+Alt+M : Magnifier\n"
    "Media keys : Play/Pause, Stop, Previous, Next, Volume, Mute\n"
    "In a window: Ctrl+Alt+R Record, A Playlist, S Equalizer, D Visualizer, F Library, "
    "Z Previous, X Play, C Pause, V Stop, B Next";
} // namespace

TMiscPage::TMiscPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MiscPage"));
    m_shortcutsLabel = new QLabel(this);
    shortcuts = new QPlainTextEdit(this);
    shortcuts->setObjectName(QStringLiteral("memoShortcuts"));
    shortcuts->setReadOnly(true);
    // Capped at 90 pixels, so the list scrolls instead of pushing the rest of the page down.
    shortcuts->setMaximumHeight(90);
    minimizeToTray = new QCheckBox(this);
    minimizeToTray->setObjectName(QStringLiteral("cbMinimizeToTray"));
    notifications = new QCheckBox(this);
    notifications->setObjectName(QStringLiteral("cbNotifications"));
    screenSaver = new QCheckBox(this);
    screenSaver->setObjectName(QStringLiteral("cbScreenSaver"));
    // The desktop's screen saver is the session's to switch, not ours.
    screenSaver->setEnabled(false);
    magnet = new QCheckBox(this);
    magnet->setObjectName(QStringLiteral("cbMagnet"));
    konami = new QCheckBox(this);
    konami->setObjectName(QStringLiteral("cbKonami"));
    // Starts hidden; the owner shows it later and reads isVisibleTo when saving.
    konami->hide();
    language = new QComboBox(this);
    language->setObjectName(QStringLiteral("cbLanguage"));
    m_languageLabel = new QLabel(this);
    update = new QPushButton(this);
    update->setObjectName(QStringLiteral("btnUpdate"));
    // No update service exists for this build: the package manager updates it.
    update->setEnabled(false);

    m_desktopGroup = new QGroupBox(this);
    m_desktopGroup->setObjectName(QStringLiteral("gbDesktop"));
    // Kept in a member so desktopLayout() can hand it out and other code can append switches below
    // the built-in ones.
    m_desktopLayout = new QVBoxLayout(m_desktopGroup);
    m_desktopLayout->addWidget(minimizeToTray);
    m_desktopLayout->addWidget(notifications);
    m_desktopLayout->addWidget(screenSaver);
    m_desktopLayout->addWidget(magnet);
    m_desktopLayout->addWidget(konami);

    auto* langRow = new QHBoxLayout;
    langRow->addWidget(m_languageLabel);
    langRow->addWidget(language, 1);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(m_shortcutsLabel);
    box->addWidget(shortcuts);
    box->addWidget(m_desktopGroup);
    box->addLayout(langRow);
    // The alignment keeps the button at its natural width instead of stretching across the page.
    box->addWidget(update, 0, Qt::AlignLeft);
    box->addStretch(1);
    Retranslate();
}

// Called again on each language change; every text is set anew, and the shortcut text replaces the
// editor's whole content.
void TMiscPage::Retranslate() {
    m_shortcutsLabel->setText(OptText("lblShortcuts", "Global shortcuts :"));
    // The whole shortcut list is one translatable entry, falling back to kShortcuts.
    shortcuts->setPlainText(OptText("memoShortcuts", kShortcuts));
    m_desktopGroup->setTitle(OptText("gbDesktop", "Desktop"));
    minimizeToTray->setText(OptText("cbMinimizeToTray", "Minimize to tray"));
    notifications->setText(OptText("cbNotifications", "Enable notifications"));
    screenSaver->setText(OptText("cbScreenSaver", "Enable screensaver"));
    screenSaver->setToolTip(
        OptText("hintScreenSaver", "The screen saver is set in the desktop's own settings"));
    magnet->setText(OptText("cbMagnet", "Snap windows together"));
    magnet->setToolTip(OptText("hintMagnet", "Windows dragged near each other dock and move "
                                             "with the main window"));
    konami->setText(OptText("cbKonami", "Konami"));
    m_languageLabel->setText(OptText("lblLanguage", "Language :"));
    update->setText(OptText("btnUpdate", "Check for update"));
    update->setToolTip(OptText("hintUpdate", "Updates come with the system's package manager"));
}
