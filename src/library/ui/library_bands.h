// The library's left panel (ScrollPanel): collapsible bands for local
// folders, online services, saved playlists, devices, and one per CD drive.
#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>

class QTreeView;
class QToolButton;
class QVBoxLayout;
class TPlaylistBtn;
class TDeviceDrive;

class TLibraryBand : public QWidget {
    Q_OBJECT
public:
    TLibraryBand(const QString& objectName, const QString& caption, QWidget* parent);
    void SetExpanded(bool on);
    bool IsExpanded() const { return m_expanded; }
    void SetExpandedHeight(int height); // the whole band's height when open
    void SetCollapsible(bool on);       // a CD band never opens
    QWidget* Content() const { return m_content; }
    QVBoxLayout* ContentLayout() const { return m_contentLayout; }
    QToolButton* HeaderButton() const { return m_header; }

Q_SIGNALS:
    void expandedChanged(bool on);

private:
    QToolButton* m_header;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    bool m_expanded = false;
    bool m_collapsible = true;
    int m_expandedHeight = 70;
};

class TLibraryBandPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit TLibraryBandPanel(QWidget* parent = nullptr);

    TLibraryBand* LocalMedia() const { return m_local; }
    TLibraryBand* OnlineServices() const { return m_online; }
    TLibraryBand* Playlists() const { return m_playlists; }
    TLibraryBand* Devices() const { return m_devices; }
    QTreeView* ShellTree() const { return m_shellTree; } // created on first opening

    // Saved playlists.
    TPlaylistBtn* AddPlaylistButton(const QString& name, const QString& path);
    void RemovePlaylistButton(TPlaylistBtn* button);
    QList<TPlaylistBtn*> PlaylistButtons() const { return m_buttons; }

    std::function<void(const QString& path)> OnShellTreeActivated;

    // Removable drives in the "Devices" band, at most one frame per root.
    TDeviceDrive* AddDeviceFrame(const QString& root);
    void RemoveDeviceFrame(const QString& root); // nothing when no frame has that root
    QList<TDeviceDrive*> DeviceFrames() const { return m_deviceFrames; }

private:
    void CreateShellTree();
    void RefreshPlaylistBand();

    QVBoxLayout* m_layout;
    TLibraryBand* m_local;
    TLibraryBand* m_online;
    TLibraryBand* m_playlists;
    TLibraryBand* m_devices;
    QTreeView* m_shellTree = nullptr;
    QList<TPlaylistBtn*> m_buttons;
    QList<TDeviceDrive*> m_deviceFrames;
};
