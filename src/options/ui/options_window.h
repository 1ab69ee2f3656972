// The options window (TOptions): every user setting of the player on pages
// in a fixed order. Created hidden at start-up; its creation reads [Options]
// and applies the saved engine, DSP, soundfont, input, visualisation and
// appearance settings. Its pages are built when it is first shown (or a page
// is first reached): until then the settings live in the window alone and are
// written back as read. Shown and hidden by the main window's Options button
// and its own Hide button; writes its keys when it closes at program end.
#pragma once

#include "audio/kaudio.h"
#include "options/key_sequence.h"
#include "options/options_settings.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAboutPage;
class TAppearancePage;
class TDataModule1;
class TEngineOptions;
class TExtensionsPage;
class TMiscPage;
class TModulesPage;
class TPlayer;
class TStreamsPage;
class TTitleBar;
class TVisualizerOptionsPage;
struct TVisAppearance;
struct TVisPluginState;
namespace ks {
class TDspPluginsPage;
class TSoundChain;
} // namespace ks

// What the window reaches; unset parts leave their controls without effect
// on anything but the settings file.
struct TOptionsContext {
    QString configFile;
    QString applicationPath; // with a trailing "/"
    TPlayer* player = nullptr;
    ks::TSoundChain* sound = nullptr;
    TVisPluginState* visPlugins = nullptr;
    TDataModule1* dataModule = nullptr;
    std::function<ka::Handle()> currentChannel;
    std::function<void()> startVisualisation;
    // Renderer colours and style, and the skin's background, to every renderer.
    std::function<void(const TVisAppearance&)> applyAppearance;
    // No recording device: the main window's record button goes off.
    std::function<void(bool)> setRecordEnabled;
    // The program that opens associated files.
    QString programPath;
    // The window magnet on or off for every window.
    std::function<void(bool)> setMagnet;
    // The hidden box: the main window's debug button shows while it is checked.
    std::function<void(bool)> showDebugButton;
};

class TOptions : public QWidget {
    Q_OBJECT
public:
    explicit TOptions(TOptionsContext context, QWidget* parent = nullptr);
    ~TOptions() override;

    // The page list's order; Audio's side pages are "Streams" and "Modules".
    void ShowPage(TOptionsPage page);
    void ShowModulesPage();
    TOptionsPage currentPage() const;
    // The main window's Options button.
    void ToggleShown();

    // Puts a page built elsewhere in its place ("MusicRipper", "Radio").
    void hostPage(const QString& pageKey, QWidget* page);
    // The same for a page made only when the window's pages are built:
    // `make` gets the parent to make it with.
    void hostPageLater(const QString& pageKey, std::function<QWidget*(QWidget* parent)> make);
    // Whether the pages exist yet; BuildPages makes them (showing does too).
    bool pagesBuilt() const { return m_built; }
    void BuildPages();
    // The parent to make such a page with: hosting it then moves nothing.
    QWidget* pageParent() const;

    // Tray behaviour is the tray icon's: set by desktop integration, the two
    // boxes stay disabled until then.
    void SetTrayHooks(std::function<void(bool)> minimizeToTray,
                      std::function<void(bool)> notifications);
    bool MinimizeToTray() const;
    bool NotificationsEnabled() const;

    // The recording input chosen (row of the input list), -1 when there is none.
    int CurrentRecordInput() const { return m_recordInput; }
    // Lists the output devices and recording inputs, once: at the first show,
    // or when the sound system starts after the windows have painted.
    void ListDevices();
    const TOptionsSettings& settings() const { return m_settings; }

    // Each builds the pages first when they do not exist yet.
    TStreamsPage* streamsPage() const { return Built()->m_streams; }
    TModulesPage* modulesPage() const { return Built()->m_modules; }
    ks::TDspPluginsPage* dspPage() const { return Built()->m_dsp; }
    TAppearancePage* appearancePage() const { return Built()->m_appearance; }
    TVisualizerOptionsPage* visualizerPage() const { return Built()->m_vis; }
    TExtensionsPage* extensionsPage() const { return Built()->m_extensions; }
    TMiscPage* miscPage() const { return Built()->m_misc; }
    TAboutPage* aboutPage() const { return Built()->m_about; }
    QTreeWidget* pageList() const { return Built()->m_pageList; }

    void WriteSettings();
    // Showing builds the pages first.
    void setVisible(bool visible) override;

Q_SIGNALS:
    void recordInputChanged(int input);

protected:
    void showEvent(QShowEvent* e) override;
    void GrowToFitPages();
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Key releases anywhere in the program feed the hidden key sequence.
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    TOptions* Built() const;
    void ApplySavedSettings();
    void FillPages();
    void FillDeviceLists();
    TVisAppearance SavedAppearance() const;
    void RevealKonami();
    void ApplyKonami(bool on);
    void BuildUi();
    void ConnectControls();
    void Retranslate();
    void ShowNoSoundFontNotice();
    void FillLanguages();
    void FillSoundFonts(const QString& select);
    void FillSkins();
    void RefreshAssociations();
    void ApplySoundFontRow(int row);
    void ApplySkin();
    void ApplyAppearance();
    void ChooseLanguage(int row);
    void ChooseRecordInput(int row);
    void ApplyAssociations();
    void CollectSettings();
    int StackIndexOf(TOptionsPage page) const;
    // The page list's choice; the stack follows once the window was shown or
    // a page was chosen after creation.
    void ChoosePage(QWidget* page);
    void ShowChosenPage();

    TOptionsContext m_ctx;
    std::unique_ptr<TEngineOptions> m_engine;
    TOptionsSettings m_settings; // the current values
    TOptionsSettings m_asRead;   // as read at creation
    bool m_showing = false;
    bool m_fillingPages = false;
    bool m_noSoundFontNoticeShown = false;
    int m_recordInput = -1;
    bool m_devicesListed = false;
    std::function<void(bool)> m_trayMinimize;
    std::function<void(bool)> m_trayNotifications;
    TKeySequence m_keySequence;
    QList<QWidget*> m_konamiPictures; // beside the caption while the hidden box is checked

    TTitleBar* m_title = nullptr;
    QTreeWidget* m_pageList = nullptr;
    QStackedWidget* m_stack = nullptr;
    QMap<QString, QTreeWidgetItem*> m_items; // page key to its list row
    QMap<QString, QWidget*> m_hosted;        // page key to its widget
    QWidget* m_unshownPage = nullptr;        // current until a page is really shown
    QWidget* m_chosenPage = nullptr;
    bool m_creating = true;
    bool m_built = false;
    QList<QPair<QString, std::function<QWidget*(QWidget*)>>> m_laterPages;
    // What the pages show once built, kept from the start-up.
    int m_fontRow = -1; // soundfont row in force, -1: none (the notice was shown)
    int m_dspRow = 0;   // DSP row in force
    bool m_konamiShown = false;
    QStringList m_outputNames, m_recordNames;
    QObject* m_dspRestore = nullptr; // context of a late DSP load at start-up
    TStreamsPage* m_streams = nullptr;
    TModulesPage* m_modules = nullptr;
    ks::TDspPluginsPage* m_dsp = nullptr;
    TAppearancePage* m_appearance = nullptr;
    TVisualizerOptionsPage* m_vis = nullptr;
    TExtensionsPage* m_extensions = nullptr;
    TMiscPage* m_misc = nullptr;
    TAboutPage* m_about = nullptr;
};
