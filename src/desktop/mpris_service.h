// The player on the session bus as "org.mpris.MediaPlayer2.kestrune"
// (MPRIS 2: the root and Player interfaces), so that playerctl, desktop
// panels and the desktop's media keys drive it. Refresh() compares the
// player's state with what was last published and sends PropertiesChanged
// for every property that changed.
#pragma once

#include "desktop/mpris_state.h"

#include <QObject>
#include <QVariantMap>

class TMprisService : public QObject {
    Q_OBJECT
public:
    explicit TMprisService(TMprisHooks hooks, QObject* parent = nullptr);
    ~TMprisService() override;

    // Claims the bus name; false when there is no session bus or the name is taken.
    bool Register(const QString& serviceSuffix = QStringLiteral("kestrune"));
    bool Registered() const { return m_registered; }
    QString LastError() const { return m_error; }

    void Refresh();
    // The position jumped (a seek from a window or the bus); sends the Seeked signal.
    void NotifySeeked(qlonglong positionUs);

    const TMprisHooks& Hooks() const { return m_hooks; }
    TMprisState State() const;
    static QVariantMap Metadata(const TMprisState& s);
    static QString StatusText(TMprisState::Status s);

private:
    void SendChanged(const QString& interface, const QVariantMap& changed);

    TMprisHooks m_hooks;
    TMprisState m_published;
    bool m_registered = false;
    QString m_service;
    QString m_error;
};
