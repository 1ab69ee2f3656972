// The two MPRIS 2 interfaces as D-Bus adaptors on the service object.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class TMprisService;

// Answers the org.mpris.MediaPlayer2 interface. Every capability and name is a constant except the
// two lists and the Raise/Quit slots, which go through the service.
class TMprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool Fullscreen READ Fullscreen)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit TMprisRootAdaptor(TMprisService* service);
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool Fullscreen() const { return false; }
    bool CanSetFullscreen() const { return false; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Kestrune"); }
    QString DesktopEntry() const { return QStringLiteral("kestrune"); }
    QStringList SupportedUriSchemes() const;
    QStringList SupportedMimeTypes() const;
public Q_SLOTS:
    void Raise();
    void Quit();

private:
    // The service is the adaptor's parent, given in the constructor.
    TMprisService* m_service;
};

// Answers org.mpris.MediaPlayer2.Player. Properties are read from the service's state on each
// call; writes and slots go to its hooks.
class TMprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoNext)
    Q_PROPERTY(bool CanPlay READ CanGoNext)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    explicit TMprisPlayerAdaptor(TMprisService* service);
    QString PlaybackStatus() const;
    QString LoopStatus() const;
    void SetLoopStatus(const QString& status);
    // Playback speed is fixed at 1.0 and MinimumRate and MaximumRate read the same value, so
    // clients offer no speed choice; SetRate ignores writes.
    double Rate() const { return 1.0; }
    void SetRate(double) {}
    bool Shuffle() const;
    void SetShuffle(bool on);
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double v);
    qlonglong Position() const;
    // Also answers CanGoPrevious and CanPlay: all three are true exactly when the playlist has
    // entries.
    bool CanGoNext() const;
    bool CanPause() const;
    bool CanSeek() const;
    // Control is always allowed, so clients may call every slot; a slot whose hook is missing then
    // does nothing.
    bool CanControl() const { return true; }
public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // Offset in microseconds from the current position; past the end of a track of known length,
    // it moves to the next track.
    void Seek(qlonglong offsetUs);
    // Absolute position in microseconds, accepted only for the current track id.
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);
    void OpenUri(const QString& uri);
Q_SIGNALS:
    // Emitted by the service's NotifySeeked after the player reports a jump, not by Seek itself.
    void Seeked(qlonglong positionUs);

private:
    TMprisService* m_service;
};
