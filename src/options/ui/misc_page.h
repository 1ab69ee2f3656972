// The "Miscellaneous" page: the global shortcuts, tray behaviour,
// screen saver, language and update check. Desktop integration adds its own
// switches (window magnet, more tray options) to desktopGroup().
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class TMiscPage : public QWidget {
    Q_OBJECT
public:
    explicit TMiscPage(QWidget* parent = nullptr);
    void Retranslate();

    // Where other windows' desktop switches go.
    QGroupBox* desktopGroup() const { return m_desktopGroup; }
    QVBoxLayout* desktopLayout() const { return m_desktopLayout; }

    QPlainTextEdit* shortcuts;
    QCheckBox* minimizeToTray;
    QCheckBox* notifications;
    QCheckBox* screenSaver;
    QCheckBox* magnet;
    QCheckBox* konami; // hidden until the key sequence reveals it
    QComboBox* language;
    QPushButton* update;

private:
    QGroupBox* m_desktopGroup;
    QVBoxLayout* m_desktopLayout;
    QLabel* m_languageLabel;
    QLabel* m_shortcutsLabel;
};
