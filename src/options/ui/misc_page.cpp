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
const char* const kShortcuts =
    "Ctrl+Alt+Home : Play\nCtrl+Alt+End : Stop\nCtrl+Alt+Insert : Pause\n"
    "Ctrl+Alt+PageUp : Previous\nCtrl+Alt+PageDown : Next\nCtrl+Alt+Up : Volume up\n"
    "Ctrl+Alt+Down : Volume down\nCtrl+Alt+M : Mute\nCtrl+Alt+R : Record";
} // namespace

TMiscPage::TMiscPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MiscPage"));
    m_shortcutsLabel = new QLabel(this);
    shortcuts = new QPlainTextEdit(this);
    shortcuts->setObjectName(QStringLiteral("memoShortcuts"));
    shortcuts->setReadOnly(true);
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
    box->addWidget(update, 0, Qt::AlignLeft);
    box->addStretch(1);
    Retranslate();
}

void TMiscPage::Retranslate() {
    m_shortcutsLabel->setText(OptText("lblShortcuts", "Global shortcuts :"));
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
