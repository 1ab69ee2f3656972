// The options window's "Radio" page: the favourite stations (ksfavoriteurls.ini,
// section "Favorites"), the proxy shared with the "Streams" page, "Connect"
// and the tuner's live status (station, bitrate, title, buffering).
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TRadioTuner;

class TRadioPage : public QWidget {
    Q_OBJECT
public:
    // favoritesFile: ksfavoriteurls.ini; the built-in stations are written
    // into it when it does not exist yet.
    TRadioPage(TRadioTuner& tuner, const QString& favoritesFile, QWidget* parent = nullptr);

    // Mirrors the "Streams" page's proxy edit and check box both ways.
    void ShareProxy(QLineEdit* proxy, QCheckBox* directConnection);
    // Writes the favourites when they differ from what was read (options close).
    void SaveFavorites();

    QStringList Favorites() const;
    QComboBox* combo() const { return m_combo; }
    QToolButton* favoriteButton() const { return m_favorite; }
    QPushButton* connectButton() const { return m_connect; }
    QLineEdit* proxy() const { return m_proxy; }
    QCheckBox* directConnection() const { return m_direct; }
    QLabel* stateLabel() const { return m_state; }
    QLabel* detailsLabel() const { return m_details; }
    QLabel* transferLabel() const { return m_transfer; }

    // The favourite button's state: false "Add to favorites", true "Remove".
    bool ShowsRemove() const { return m_showsRemove; }

    void LoadFavorites();
    void ConnectClicked();
    void FavoriteClicked();

private:
    void Retranslate();
    void ComboChanged();
    void ShowStatus(int code, const QString& text, int number);
    void ShowReset();
    void Notice(const QString& text);

    TRadioTuner& m_tuner;
    QString m_file;
    QStringList m_asRead;
    bool m_showsRemove = false;
    QComboBox* m_combo;
    QToolButton* m_favorite;
    QPushButton* m_connect;
    QLineEdit* m_proxy;
    QCheckBox* m_direct;
    QLabel* m_state;
    QLabel* m_details;
    QLabel* m_transfer;
    QLabel* m_favoritesLabel;
    QLabel* m_proxyLabel;
    QPointer<QLineEdit> m_sharedProxy;
    QPointer<QCheckBox> m_sharedDirect;
};
