// TPlaylistWindow: the skinned playlist window over a TPlaylist model.
//
// Wiring for other parts of the program:
//   list()                      — the model (engine: CurrentIndex, EntryAt, OnPlayEntry...)
//   Startup(arguments)          — reads [Playlist], loads Playlist.kvl, adds the arguments
//   FormCloseQuery()            — saves Playlist.kvl and [Playlist]; call once when closing
//   SetRepeatCheck/SetRandomCheck and OnRepeatToggled/OnRandomToggled — the
//                                 transport's flags shown as menu checks
//   OnAddUrl, OnTransferToMediaLibrary, OnShowTagEditor, OnToggleSearch — commands
//                                 whose windows live elsewhere; unset ones are hidden
//   SortMenu(), SetSearchBar()  — places for ordering commands and the search bar
#pragma once

#include "app/ui/frame_clock.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class TAddingBox;
class TPlaylist;
class TPlaylistListView;
class TPlaylistSaver;
class TTitleBar;

class TPlaylistWindow : public QWidget {
    Q_OBJECT
public:
    // `applicationPath` with trailing "/"; `settingsFile` is config.ini.
    TPlaylistWindow(const QString& applicationPath, const QString& settingsFile,
                    QWidget* parent = nullptr);
    ~TPlaylistWindow() override;

    TPlaylist* list() const { return m_list; }
    TPlaylistListView* view() const { return m_view; }

    void Startup(const QStringList& arguments);
    bool FormCloseQuery();
    void UpdateCounter();
    void LanguageChanged();

    void SetRepeatCheck(bool on);
    void SetRandomCheck(bool on);
    std::function<void(bool)> OnRepeatToggled;
    std::function<void(bool)> OnRandomToggled;
    std::function<void()> OnAddUrl;
    std::function<void(bool all)> OnTransferToMediaLibrary;
    std::function<void()> OnShowTagEditor;
    // "Scan ReplayGain" of the selected files (hidden while unset).
    std::function<void(const QStringList& files)> OnScanReplayGain;
    std::function<void(bool show)> OnToggleSearch;

    QMenu* SortMenu() const { return m_sortMenu; }
    void SetSearchBar(QWidget* bar);
    bool SearchBarShown() const { return m_searchShown; }

    // Commands (also reached from the menus).
    void AddFileDialog();
    void AddDirDialog();
    void OpenPlaylistDialog();
    void SavePlaylistDialog();
    void CopyFilesToClipboard();
    void PasteFiles(); // names on the clipboard, added as dropped files
    void GoToFolder();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenus();
    QPushButton* AddMenuButton(const QString& name, const QString& text, QMenu* menu);
    void ShowContextMenu(const QPoint& globalPos);
    void ReadSettings();
    void WriteSettings();
    void RefreshChecks();
    QStringList SelectedFiles() const;
    void PlaceSearchBar();
    void FitBottomBar();

    QString m_settingsFile;
    TPlaylist* m_list;
    TTitleBar* m_title;
    TPlaylistListView* m_view;
    TAddingBox* m_addingBox;
    QWidget* m_bottom;
    QHBoxLayout* m_bar;
    QLabel* m_counter;
    TFrameTimer m_counterTimer; // every 6 frames (~200 ms), on the animation tick
    std::optional<std::array<int, 4>> m_counterShows; // what the counter's text was made of
    QWidget* m_searchBar = nullptr;
    bool m_searchShown = false;
    bool m_closed = false;
    TPlaylistSaver* m_saver = nullptr; // made on first close
    bool m_placed = false;
    int m_savedCurrent = 0;

    QMenu* m_addMenu = nullptr;
    QMenu* m_sortMenu = nullptr;
    QMenu* m_contextMenu = nullptr;
    QAction* m_addUrl = nullptr;
    QAction* m_addSelectedToLib = nullptr;
    QAction* m_addAllToLib = nullptr;
    QAction* m_subFolders = nullptr;
    QAction* m_numbering = nullptr;
    QAction* m_formats[3] = {};
    QAction* m_repeat = nullptr;
    QAction* m_random = nullptr;
    QAction* m_reversed = nullptr;
    QAction* m_search = nullptr;
    QAction* m_tags = nullptr;
    QList<QAction*> m_contextHooked;
    QList<QPushButton*> m_menuButtons;
};
