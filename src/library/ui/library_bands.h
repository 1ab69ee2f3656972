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
class TOnlineServicesBtn;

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

    // A CD band's drive root (device node or disc image); empty for other bands.
    QString DriveRoot() const { return m_driveRoot; }
    void SetDriveRoot(const QString& root) { m_driveRoot = root; }

Q_SIGNALS:
    void expandedChanged(bool on);
    void headerClicked(); // also on bands that never open

private:
    QToolButton* m_header;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    bool m_expanded = false;
    bool m_collapsible = true;
    int m_expandedHeight = 70;
    QString m_driveRoot;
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

    // Favourite web addresses, in band order.
    TOnlineServicesBtn* AddOnlineServiceButton(const QString& address);
    void RemoveOnlineServiceButton(TOnlineServicesBtn* button);
    QList<TOnlineServicesBtn*> OnlineServiceButtons() const { return m_services; }

    // Saved playlists.
    TPlaylistBtn* AddPlaylistButton(const QString& name, const QString& path);
    void RemovePlaylistButton(TPlaylistBtn* button);
    QList<TPlaylistBtn*> PlaylistButtons() const { return m_buttons; }

    std::function<void(const QString& path)> OnShellTreeActivated;

    // Removable drives in the "Devices" band, at most one frame per root.
    TDeviceDrive* AddDeviceFrame(const QString& root);
    void RemoveDeviceFrame(const QString& root); // nothing when no frame has that root
    QList<TDeviceDrive*> DeviceFrames() const { return m_deviceFrames; }

    // One band per CD drive, after the others; it never opens, a click reads the disc.
    TLibraryBand* AddCDDriveBand(const QString& root);
    QList<TLibraryBand*> CDBands() const { return m_cdBands; }
    std::function<void(TLibraryBand* band)> OnCDBandClicked;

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
    QList<TOnlineServicesBtn*> m_services;
    QList<TDeviceDrive*> m_deviceFrames;
    QList<TLibraryBand*> m_cdBands;
};
