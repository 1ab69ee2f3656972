// TMediaLibrary: the media library window over a TLibrary.
//
// Wiring for the rest of the program (made by the application object):
//   library()              — the model
//   SetPlaylist(list)      — where "Add ... To Playlist" sends entries
//   OnPlayEntry            — plays one entry at once (the engine's RenderMyItem)
//   Startup()              — saved playlists listed, Medialib.kvl loaded
//   FormCloseQuery()       — Medialib.kvl and [MediaLib] written; call once when closing
//   ShowMessage            — how a message reaches the user (never modal)
#pragma once

#include "library/ui/name_dialog.h"
#include "library/ui/playlist_btn.h"
#include "library/ui/search_window.h"
#include "playlist/ordering/ui/add_url_dialog.h"

#include "app/ui/frame_clock.h"

#include <QMap>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class TAddingBox;
class TLibrary;
class TUSBDetector;
struct TVolume;
class TLibraryBand;
class TLibraryBandPanel;
class QThread;
class QAction;
class TBurnBox;
class TBrowserTab;
class TOnlineServicesBtn;
class TCdBurner;
class TLibraryListView;
class TPlaylist;
class TSavedPlaylists;
class TTitleBar;
struct TPlaylistEntry;

class TMediaLibrary : public QWidget {
    Q_OBJECT
public:
    TMediaLibrary(const QString& applicationPath, const QString& settingsFile,
                  QWidget* parent = nullptr);
    ~TMediaLibrary() override;

    TLibrary* library() const { return m_library; }
    TLibraryListView* view() const { return m_view; }
    TLibraryBandPanel* bands() const { return m_bands; }
    QSplitter* splitter() const { return m_splitter; }
    QLabel* counter() const { return m_counter; }
    int SplitterWidth() const; // the band panel's width (saved as Splitter)

    void SetPlaylist(TPlaylist* playlist) { m_playlist = playlist; }
    std::function<void(TPlaylistEntry* entry)> OnPlayEntry;
    std::function<void(const QString& text)> ShowMessage;
    // "Scan ReplayGain" of the selected entries' files (disabled while unset).
    std::function<void(const QStringList& files)> OnScanReplayGain;

    // Yes/No question; the answer arrives later (never a blocking box).
    std::function<void(const QString& text, std::function<void(bool yes)> answer)> AskYesNo;

    void Startup();
    bool FormCloseQuery();
    void UpdateCounter();

    // Commands (also reached from the menus).
    void AddFileDialog();
    void AddDirDialog();
    void AddUrlDialog();
    void OpenLibraryDialog();
    void SendToPlaylist(bool all);
    void PlayRow(int row);
    void ShowSearch();
    void Search(const QString& text, int field, bool next);
    void SaveToInternalPlaylist();                     // opens the name dialog
    QString SaveInternalPlaylist(const QString& name); // empty, or why not
    QString RenameInternalPlaylist(TPlaylistBtn* button, const QString& name);
    void DeleteInternalPlaylist(TPlaylistBtn* button);
    void CopyFiles();
    void PasteFiles();
    void GoToFolder();

    // Drives: frames at start-up, then arrivals and removals from the detector.
    void ScanDrives();
    void VolumeArrived(const TVolume& volume);
    void VolumeRemoved(const QString& root);
    TUSBDetector* Detector() const { return m_detector; }

    // CD bands: a click makes the drive the burning destination and reads its disc.
    void CDBandClicked(TLibraryBand* band);
    void ReadAudioCD(TLibraryBand* band);
    std::function<void(const QString& root)> OnCDBandChosen;
    bool ReadingAudioCD() const { return m_cdReader != nullptr; }
    void WaitForCdReader();

    // Online services and the Browser tab.
    void OpenWebPage(const QString& address); // and the Browser tab becomes active
    void AddOnlineService(const QString& address);
    void LoadOnlineServices();
    void SaveOnlineServices(); // only when the band differs from the file
    void SetBrowserFullscreen(bool on);
    bool BrowserFullscreen() const { return m_fullscreen; }
    TBrowserTab* Browser() const { return m_browser; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* MaximizeButton() const { return m_maximize; }
    // Window snapping off while maximised for the browser, and on again after.
    std::function<void(bool on)> OnSnapping;
    // A link to an audio stream or playlist clicked in a page: add and play it.
    std::function<void(const QUrl& url)> OnMediaLink;

    // Burning the library's files to a data disc.
    void SetRecorders(const QStringList& addresses); // enables "Burn Library to Disk"
    const QStringList& Recorders() const { return m_recorders; }
    void BurnLibrary();
    bool Burning() const;
    TCdBurner* Burner() const { return m_burner; }
    TBurnBox* BurnBox() const { return m_burnBox; }
    QAction* BurnAction() const { return m_burnAction; }

Q_SIGNALS:
    void audioCdRead(const QString& root); // reading ended, whether or not a disc was there

public:
    TNameDialog* NameDialog(); // created on first use
    TFormSearchML* SearchWindow() const { return m_searchWindow; }
    TAddUrl* AddUrl() const { return m_addUrl; }
    QMenu* ContextMenu() const { return m_contextMenu; }
    QList<QPushButton*> MenuButtons() const { return m_menuButtons; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildMenus();
    QPushButton* AddMenuButton(const QString& name, const char* hint, QMenu* menu);
    void ReadSettings();
    void WriteSettings();
    void LoadSavedPlaylists();
    TPlaylistBtn* AddSavedPlaylistButton(const QString& name, const QString& path);
    void LayoutBottomBar();
    void OfferDeviceContent(const QString& root);
    void SetUpBurning(QWidget* libraryTab);
    void ScanRecorders();
    void ChooseRecorderFor(const QString& driveRoot);
    void BurnEnded(bool ok, const QString& message);
    void TabChanged(int index);
    void DeleteOnlineService(TOnlineServicesBtn* button);

    QString m_settingsFile;
    TLibrary* m_library;
    TSavedPlaylists* m_saved;
    TTitleBar* m_title;
    QSplitter* m_splitter;
    TLibraryBandPanel* m_bands;
    QTabWidget* m_tabs;
    TLibraryListView* m_view;
    TAddingBox* m_progressBox;
    QWidget* m_bottom;
    QLabel* m_counter;
    QWidget* m_grip;
    TFrameTimer m_counterTimer; // every 6 frames (~200 ms), on the animation tick
    std::optional<std::pair<int, int>> m_counterShows; // what the counter's text was made of
    QMenu* m_contextMenu = nullptr;
    QList<QPushButton*> m_menuButtons;
    TPlaylist* m_playlist = nullptr;
    QPointer<TNameDialog> m_nameDialog;
    QPointer<TFormSearchML> m_searchWindow;
    QPointer<TAddUrl> m_addUrl;
    QPointer<TPlaylistBtn> m_renaming;
    TUSBDetector* m_detector = nullptr;
    QThread* m_cdReader = nullptr;
    QThread* m_recorderScan = nullptr;
    TCdBurner* m_burner = nullptr;
    TBurnBox* m_burnBox = nullptr;
    QAction* m_burnAction = nullptr;
    QStringList m_recorders;
    QString m_chosenCdRoot; // a CD band chosen before the recorders were known
    QMap<QString, QPointer<QObject>> m_openQuestions; // per device root
    TBrowserTab* m_browser = nullptr;
    QPushButton* m_maximize = nullptr;
    QStringList m_servicesAsRead;
    bool m_fullscreen = false;
    QRect m_normalBounds;
    bool m_startFullscreen = false;
    int m_startTab = 0;
    int m_splitterWidth = 160;
    bool m_closed = false;
    bool m_placed = false;
};
