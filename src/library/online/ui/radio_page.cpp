/*
 * Builds the options page for internet radio. Favourite stations are loaded into an editable combo
 * box from a section of the favourites file and written back only when the list changed. The star
 * button adds the current address to the list or removes it. "Connect" applies the proxy settings
 * and asks the tuner to open the station. The tuner's status and reset signals fill three labels,
 * and ShareProxy can mirror the proxy edit and check box with another page's pair.
 */
#include "library/online/ui/radio_page.h"

#include "app/language.h"
#include "app/messages.h"
#include "library/online/favorite_urls.h"
#include "library/online/radio_tuner.h"
#include "options/engine_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString PageText(const char* key, const char* english) {
    return LangText(QStringLiteral("Options"), QString::fromLatin1(key),
                    QString::fromUtf8(english));
}
} // namespace

TRadioPage::TRadioPage(TRadioTuner& tuner, const QString& favoritesFile, QWidget* parent)
    : QWidget(parent), m_tuner(tuner), m_file(favoritesFile) {
    setObjectName(QStringLiteral("RadioPage"));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("ChoixOnlinePl"));
    m_combo->setEditable(true);
    // A typed address becomes a favourite only through the favourite button.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_favorite = new QToolButton(this);
    m_favorite->setObjectName(QStringLiteral("btnFavorite"));
    m_connect = new QPushButton(this);
    m_connect->setObjectName(QStringLiteral("ServerChoice"));
    m_proxy = new QLineEdit(this);
    m_proxy->setObjectName(QStringLiteral("ed_ProxyServer"));
    // Matches the 99 characters that ConnectClicked passes on as the proxy.
    m_proxy->setMaxLength(99);
    m_direct = new QCheckBox(this);
    m_direct->setObjectName(QStringLiteral("cbDirectConnection"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("LbState"));
    m_details = new QLabel(this);
    m_details->setObjectName(QStringLiteral("LbDetails"));
    m_transfer = new QLabel(this);
    m_transfer->setObjectName(QStringLiteral("lbTransfer"));
    for (QLabel* l : {m_state, m_details, m_transfer}) {
        l->setProperty("info", true); // what the station sends, not a caption
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_favoritesLabel = new QLabel(this);
    m_proxyLabel = new QLabel(this);

    auto* row = new QHBoxLayout;
    row->addWidget(m_combo, 1);
    row->addWidget(m_favorite);
    auto* form = new QFormLayout;
    form->addRow(m_favoritesLabel, row);
    form->addRow(QString(), m_connect);
    form->addRow(m_proxyLabel, m_proxy);
    form->addRow(QString(), m_direct);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addWidget(m_state);
    layout->addWidget(m_details);
    layout->addWidget(m_transfer);
    layout->addStretch(1);

    connect(m_combo, &QComboBox::editTextChanged, this, &TRadioPage::ComboChanged);
    // Both typing and choosing an item update the star, so it always reflects the text now shown.
    connect(m_combo, &QComboBox::currentIndexChanged, this, &TRadioPage::ComboChanged);
    connect(m_favorite, &QToolButton::clicked, this, &TRadioPage::FavoriteClicked);
    connect(m_connect, &QPushButton::clicked, this, &TRadioPage::ConnectClicked);
    connect(&m_tuner, &TRadioTuner::status, this, &TRadioPage::ShowStatus);
    connect(&m_tuner, &TRadioTuner::reset, this, &TRadioPage::ShowReset);
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TRadioPage::Retranslate);
    Retranslate();
    // Both Retranslate and ShowReset run before the favourites exist. LoadFavorites then
    // recomputes the star for the first loaded station.
    ShowReset();
    LoadFavorites();
}

void TRadioPage::Retranslate() {
    m_favoritesLabel->setText(PageText("lblFavorites", "Favorites :"));
    m_connect->setText(PageText("ServerChoice", "Connect"));
    m_proxyLabel->setText(PageText("lblProxy", "Proxy :"));
    m_proxy->setToolTip(PageText("hintProxy", "user:pass@server:port"));
    m_direct->setText(PageText("cbDirectConnection", "Direct connection"));
    m_combo->setToolTip(PageText("hintStationAddress", "Address of a station or of its playlist"));
    // The state label is reset only while idle, so a language change does not wipe a station name
    // or buffering text on display.
    if (!m_tuner.RadioPlaying() && !m_tuner.ConnectionRunning())
        m_state->setText(Msg("SNotPLaying"));
    ComboChanged();
}

// With a null argument, the pointers are only stored and nothing is linked. Each handler compares
// before setting, so a change made on one side echoes back once, finds equal text, and stops. Each
// connection uses the receiving widget as its context.
void TRadioPage::ShareProxy(QLineEdit* proxy, QCheckBox* directConnection) {
    m_sharedProxy = proxy;
    m_sharedDirect = directConnection;
    if (!proxy || !directConnection)
        return;
    m_proxy->setText(proxy->text());
    m_direct->setChecked(directConnection->isChecked());
    connect(proxy, &QLineEdit::textChanged, m_proxy, [this](const QString& text) {
        if (m_proxy->text() != text)
            m_proxy->setText(text);
    });
    connect(m_proxy, &QLineEdit::textChanged, proxy, [this](const QString& text) {
        if (m_sharedProxy && m_sharedProxy->text() != text)
            m_sharedProxy->setText(text);
    });
    connect(m_proxy, &QLineEdit::editingFinished, proxy, [this] {
        if (m_sharedProxy)
            Q_EMIT m_sharedProxy->editingFinished(); // the proxy in force follows
    });
    connect(directConnection, &QCheckBox::toggled, m_direct, [this](bool on) {
        if (m_direct->isChecked() != on)
            m_direct->setChecked(on);
    });
    // The "Streams" page's box applies the setting (the options window listens to it).
    connect(m_direct, &QCheckBox::toggled, directConnection, [this](bool on) {
        if (m_sharedDirect && m_sharedDirect->isChecked() != on)
            m_sharedDirect->setChecked(on);
    });
}

void TRadioPage::LoadFavorites() {
    // Signals are blocked so clearing and refilling do not recompute the star per item; that
    // happens once at the end. A missing file is first seeded with the default stations.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    if (!QFile::exists(m_file))
        favorites::WriteSection(m_file, QString::fromLatin1(favorites::FavoritesSection),
                                favorites::DefaultStations(), true);
    // Keeps the list as read, so SaveFavorites can skip writing when nothing changed.
    m_asRead = favorites::ReadSection(m_file, QString::fromLatin1(favorites::FavoritesSection));
    m_combo->addItems(m_asRead);
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
    ComboChanged();
}

QStringList TRadioPage::Favorites() const {
    QStringList list;
    for (int i = 0; i < m_combo->count(); ++i)
        list << m_combo->itemText(i);
    return list;
}

void TRadioPage::SaveFavorites() {
    const QStringList list = Favorites();
    if (list == m_asRead)
        return; // a file that was not changed is not rewritten
    // m_asRead moves on only after a successful write, so a failed write is tried again on the
    // next save.
    if (favorites::WriteSection(m_file, QString::fromLatin1(favorites::FavoritesSection), list,
                                true))
        m_asRead = list;
}

void TRadioPage::ComboChanged() {
    // A filled star means the shown text is already a favourite, and the button will remove it.
    m_showsRemove = favorites::IndexOfFavorite(Favorites(), m_combo->currentText()) >= 0;
    m_favorite->setText(m_showsRemove ? QStringLiteral("\u2605") : QStringLiteral("\u2606"));
    m_favorite->setToolTip(Msg(m_showsRemove ? "SRemoveFromFavorites" : "SAddToFavorites"));
}

// Toggles the shown address. A favourite is removed; a new, acceptable address is added. A bare
// scheme gets the "enter an address", and an unacceptable one an "invalid address", message. When
// WithWebScheme changes the text, the edit shows the changed form.
void TRadioPage::FavoriteClicked() {
    QString text = m_combo->currentText().trimmed();
    const QString prefixed = favorites::WithWebScheme(text);
    if (prefixed != text) {
        text = prefixed;
        m_combo->setEditText(text);
    }
    const int found = favorites::IndexOfFavorite(Favorites(), text);
    if (found >= 0) {
        const QSignalBlocker block(m_combo);
        // Removing the current item would change the edit text, so the typed address is put back
        // afterwards. Signals stay blocked until the single ComboChanged call at the end.
        m_combo->removeItem(found);
        m_combo->setEditText(text); // the address stays where it was typed
    } else if (text.compare(QLatin1String("http://"), Qt::CaseInsensitive) != 0 &&
               text.compare(QLatin1String("https://"), Qt::CaseInsensitive) != 0) {
        if (!favorites::IsAcceptableUrl(text)) {
            Notice(MsgF("SInvalidUrl", text));
        } else {
            const QSignalBlocker block(m_combo);
            m_combo->addItem(text);
            m_combo->setEditText(text);
        }
    } else {
        Notice(Msg("SEnterUrl"));
    }
    ComboChanged();
}

void TRadioPage::ConnectClicked() {
    // The proxy in force is the edit's text at the last "Connect".
    TEngineOptions::SetProxy(m_direct->isChecked(), m_proxy->text().left(99));
    const QString text = m_combo->currentText().trimmed();
    if (text.isEmpty()) {
        Notice(Msg("SEnterUrl"));
        return;
    }
    // The tuner refuses while a connection is still being made; the beep is the only sign of that.
    if (!m_tuner.Connect(favorites::WithWebScheme(text)))
        QApplication::beep(); // a connection is still being made
}

// The meaning of the number depends on the code: an error code for Failed, a percent for
// Buffering, unused otherwise.
void TRadioPage::ShowStatus(int code, const QString& text, int number) {
    switch (code) {
    case TRadioTuner::Connecting:
        m_state->setText(Msg("SConnecting"));
        m_details->clear();
        m_transfer->clear();
        break;
    case TRadioTuner::Failed: {
        m_state->setText(Msg("SNotPLaying"));
        QString message = MsgF("SCantPlayStream", QString::number(number));
        // The " /n " form is replaced first so its spaces go with it. For example, "Error 5 /n
        // retry" becomes "Error 5\nretry", and any bare "/n" becomes a line break too.
        message.replace(QLatin1String(" /n "), QLatin1String("\n"))
            .replace(QLatin1String("/n"), QLatin1String("\n"));
        const QString reason = TRadioTuner::FailureReason(number);
        if (!reason.isEmpty())
            message += QStringLiteral("\n") + reason;
        // An empty reason clears the details label, so no text from an earlier station stays
        // there.
        m_details->setText(reason);
        Notice(message);
        break;
    }
    case TRadioTuner::Buffering:
        // A number of 40 shows the buffering text followed by " 40%".
        m_state->setText(Msg("SBuffering") + QStringLiteral(" %1%").arg(number));
        break;
    case TRadioTuner::StationName:
        m_state->setText(text);
        break;
    case TRadioTuner::Bitrate:
    case TRadioTuner::Transfer:
    case TRadioTuner::ServerStatus:
        m_transfer->setText(text);
        break;
    case TRadioTuner::Details:
    case TRadioTuner::StreamTitle:
        m_details->setText(text);
        break;
    default:
        break;
    }
}

void TRadioPage::ShowReset() {
    m_details->clear();
    m_transfer->clear();
    m_state->setText(Msg("SNotPLaying"));
}

void TRadioPage::Notice(const QString& text) {
    // Never modal: nothing may wait on the user here.
    auto* box = new QMessageBox(QMessageBox::Warning, Msg("SApplicationName"), text,
                                QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("RadioNotice"));
    // The box frees itself when closed, and as a child of the window it also goes away with the
    // window.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
