// Connects the engine to the media-player bus interface and the task-bar
// progress: builds the bus view of the player's state and maps the bus
// calls onto the transport and sound operations.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TPlayer;
class TMprisService;
class TLauncherEntry;

struct TMprisLinkHooks {
    std::function<int()> playlistCount;
    std::function<void(const QString&)> openUri;
    std::function<void()> raise;
    std::function<void()> quit;
    // The cover picture prepared for this file (empty: a picture beside it, if any).
    std::function<QString(const QString& fileName)> coverFile;
};

class TMprisLink : public QObject {
    Q_OBJECT
public:
    TMprisLink(TPlayer& player, TMprisLinkHooks hooks, QObject* parent = nullptr);
    ~TMprisLink() override;

    bool BusAvailable() const;

private:
    TPlayer& m_player;
    TMprisLinkHooks m_hooks;
    std::unique_ptr<TMprisService> m_mpris;
    std::unique_ptr<TLauncherEntry> m_launcher;
};
