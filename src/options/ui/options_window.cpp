/*
 * Implements the options window: a frameless tool window with a page tree on the left and a stack
 * of pages on the right. Construction only reads the saved settings and applies them to the
 * engine, skin, visualisation and sound chain. BuildPages builds the pages on first show or first
 * need, running BuildUi, ConnectControls, Retranslate and FillPages in that order, then swaps in
 * pages queued by hostPageLater. Many methods branch on m_built, answering from m_settings and
 * m_asRead before it and from the controls after it. m_creating, m_showing and m_fillingPages mark
 * programmatic filling so handlers do not re-apply choices; closing collects and writes the
 * settings.
 */
#include "options/ui/options_window.h"
#include "sound/ui/replay_gain_box.h"

#include "app/debug_log.h"
#include "app/language.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/ui/data_module.h"
#include "app/ui/skin.h"
#include "app/ui/title_bar.h"
#include "options/audio_lists.h"
#include "options/engine_options.h"
#include "options/file_associations.h"
#include "options/saved_vis_choice.h"
#include "options/ui/about_page.h"
#include "options/ui/appearance_page.h"
#include "options/ui/audio_pages.h"
#include "options/ui/extensions_page.h"
#include "options/ui/misc_page.h"
#include "options/ui/options_text.h"
#include "sound/dsp_choice.h"
#include "sound/dsp_plugin_info.h"
#include "sound/replay_gain_settings.h"
#include "sound/sound_chain.h"
#include "sound/ui/dsp_plugins_page.h"
#include "vis/ui/vis_options_page.h"
#include "vis/vis_appearance.h"
#include "vis/vis_plugins.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Stack order; the list shows "Modules" under "Audio".
const char* const kPageKeys[] = {"Audio",      "Modules",    "Dsp",           "Appearance",
                                 "Visualizer", "Extensions", "Miscellaneous", "MusicRipper",
                                 "Radio",      "About"};
// Number of stack pages; the pages array in BuildUi lists exactly this many in the same order.
constexpr int kStackCount = int(std::size(kPageKeys));

// The switch has no case for Modules, which is reached through ShowModulesPage; any other value
// falls back to Audio.
const char* KeyOf(TOptionsPage page) {
    switch (page) {
    case TOptionsPage::Audio:
        return "Audio";
    case TOptionsPage::Dsp:
        return "Dsp";
    case TOptionsPage::Appearance:
        return "Appearance";
    case TOptionsPage::Visualizer:
        return "Visualizer";
    case TOptionsPage::Extensions:
        return "Extensions";
    case TOptionsPage::Miscellaneous:
        return "Miscellaneous";
    case TOptionsPage::MusicRipper:
        return "MusicRipper";
    case TOptionsPage::Radio:
        return "Radio";
    case TOptionsPage::About:
        return "About";
    }
    return "Audio";
}

// English captions of the page list (language keys "page" + key).
const char* PageCaption(const QString& key) {
    static const QMap<QString, const char*> captions = {{"Audio", "Audio"},
                                                        {"Streams", "Streams"},
                                                        {"Modules", "Modules"},
                                                        {"Dsp", "Dsp plugins"},
                                                        {"Appearance", "Appearance"},
                                                        {"Visualizer", "Visualizer"},
                                                        {"Extensions", "Extensions"},
                                                        {"Miscellaneous", "Miscellaneous"},
                                                        {"MusicRipper", "Music ripper"},
                                                        {"Radio", "Radio"},
                                                        {"About", "About"}};
    // An unknown key gives an empty English caption.
    return captions.value(key, "");
}

// Used whenever the context has no vis plugin state, so restore, fill and collect code always has
// an object to work on.
TVisPluginState& FallbackVis() {
    static TVisPluginState state;
    return state;
}

// The renderers' style as the appearance page's three buttons keep it.
int DrawStyleOf(const TOptionsSettings& s) {
    // Combines the three saved mode flags; any style other than 1 or 2 is shown and saved as 0,
    // the line mode.
    const int style = TVisAppearance::StyleFromModes(
        s.VisualizationLineMode, s.VisualizationBarMode, s.VisualizationDotMode);
    return style == 1 || style == 2 ? style : 0;
}

// Stands in for a page another part of the program provides.
QWidget* MakePlaceholder(const QString& key, QWidget* parent) {
    // Its label text comes from Retranslate, which finds it by the name lblPlaceholder; hostPage
    // can replace the whole widget.
    auto* page = new QWidget(parent);
    page->setObjectName(key + QStringLiteral("Placeholder"));
    auto* label = new QLabel(page);
    label->setObjectName(QStringLiteral("lblPlaceholder"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    auto* box = new QVBoxLayout(page);
    box->addWidget(label);
    return page;
}
} // namespace

TOptions::TOptions(TOptionsContext context, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_ctx(std::move(context)) {
    setObjectName(QStringLiteral("TOptions"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(410, 310);
    // Without a player there is no engine object, and every engine call guarded by m_engine is
    // skipped.
    if (m_ctx.player)
        m_engine = std::make_unique<TEngineOptions>(*m_ctx.player);
    // Saved settings take effect here, before any page exists.
    ApplySavedSettings();
    // Only built pages are retranslated; a later build gets the current language from the
    // Retranslate call in BuildPages.
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this, [this] {
        if (m_built)
            Retranslate();
    });
    connect(&TSkinEvents::Instance(), &TSkinEvents::skinChanged, this, [this] {
        ApplyAppearance(); // the skin's background reaches the renderers
        update();
    });
    // An application-wide filter, so key releases anywhere in the program reach eventFilter.
    qApp->installEventFilter(this);
    m_creating = false;
}

TOptions::~TOptions() = default;

// Const access that forces the pages to exist; pageParent is const but must hand out the stack.
TOptions* TOptions::Built() const {
    auto* self = const_cast<TOptions*>(this);
    self->BuildPages();
    return self;
}

// Showing builds the pages first, so showEvent always finds them.
void TOptions::setVisible(bool visible) {
    if (visible)
        BuildPages();
    QWidget::setVisible(visible);
}

// The pages, their controls set from the settings in force: nothing is
// applied again, the engine and the renderers have it all since start-up.
void TOptions::BuildPages() {
    // m_built is set before building, so the nested BuildPages calls from ShowPage and hostPage
    // return at once.
    if (m_built)
        return;
    m_built = true;
    // With m_creating true, ChoosePage only records the page and the empty page stays current; the
    // earlier value is restored at the end.
    const bool wasCreating = std::exchange(m_creating, true);
    BuildUi();
    ConnectControls();
    Retranslate();
    FillPages();
    // Queued factories run only now that m_stack exists; each result replaces the page hosted
    // under its key.
    for (const auto& [key, make] : std::as_const(m_laterPages))
        hostPage(key, make(m_stack));
    m_laterPages.clear();
    // Devices listed before the build fill their lists now; otherwise ListDevices fills them on
    // first show.
    if (m_devicesListed)
        FillDeviceLists();
    m_creating = wasCreating;
}

void TOptions::BuildUi() {
    m_title = new TTitleBar(this, QString(), false);
    m_title->closeButton()->setObjectName(QStringLiteral("btnHide"));
    // Drops every connection from the close button to this window, then makes it only hide; hiding
    // does not run closeEvent, which writes the settings.
    disconnect(m_title->closeButton(), nullptr, this, nullptr);
    connect(m_title->closeButton(), &QPushButton::clicked, this, &QWidget::hide);

    m_pageList = new QTreeWidget(this);
    m_pageList->setObjectName(QStringLiteral("lbPages"));
    m_pageList->setHeaderHidden(true);
    m_pageList->setRootIsDecorated(false);
    m_pageList->setIndentation(10);
    m_pageList->setFixedWidth(120);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("Pages"));
    // An empty page is current until the window is first shown or a page is
    // chosen: the stack shows its current page at once, and showing a widget
    // styles its whole tree, which for a page costs some hundred kB of style
    // rules in a window most sessions never open.
    m_unshownPage = new QWidget(m_stack);
    // ShowChosenPage removes and deletes this empty page on first show.
    m_stack->addWidget(m_unshownPage);

    m_streams = new TStreamsPage(m_stack);
    // With a sound chain, the ReplayGain box goes into the streams page's column just above its
    // final stretch (index count() - 1).
    if (m_ctx.sound)
        if (auto* column = qobject_cast<QVBoxLayout*>(m_streams->layout()))
            column->insertWidget(column->count() - 1,
                                 new ks::TReplayGainBox(*m_ctx.sound, m_ctx.configFile, m_streams));
    m_modules = new TModulesPage(m_stack);
    // A static empty chain lets the DSP page be built without a sound chain.
    static ks::TSoundChain fallbackChain;
    m_dsp = new ks::TDspPluginsPage(m_ctx.sound ? *m_ctx.sound : fallbackChain, m_stack,
                                    m_ctx.applicationPath + QStringLiteral("Plugins"));
    m_appearance = new TAppearancePage(m_stack);
    TVisPluginState& vis = m_ctx.visPlugins ? *m_ctx.visPlugins : FallbackVis();
    auto channel = m_ctx.currentChannel;
    // Filling the page shows the choice in force: nothing starts again then.
    auto start = [this] {
        if (!m_fillingPages && m_ctx.startVisualisation)
            m_ctx.startVisualisation();
    };
    m_vis = new TVisualizerOptionsPage(
        vis, m_ctx.applicationPath + QStringLiteral("VisPlugins/"), start,
        [channel] { return channel && channel() != 0; }, m_stack);
    m_extensions = new TExtensionsPage(m_stack);
    m_misc = new TMiscPage(m_stack);
    m_about = new TAboutPage(m_ctx.currentChannel, m_stack);

    // Entry i is hosted under kPageKeys[i]; the empty page already holds stack index 0, so these
    // take indices 1 to 10.
    QWidget* pages[kStackCount] = {m_streams,
                                   m_modules,
                                   m_dsp,
                                   m_appearance,
                                   m_vis,
                                   m_extensions,
                                   m_misc,
                                   MakePlaceholder("MusicRipper", m_stack),
                                   MakePlaceholder("Radio", m_stack),
                                   m_about};
    for (int i = 0; i < kStackCount; ++i) {
        m_stack->addWidget(pages[i]);
        m_hosted.insert(QString::fromLatin1(kPageKeys[i]), pages[i]);
    }

    // Each tree item stores its page key in UserRole, and the currentItemChanged handler looks
    // that key up in m_hosted.
    for (const char* k : kPageKeys) {
        const QString key = QString::fromLatin1(k);
        QTreeWidgetItem* item;
        // Modules becomes a child of Audio, after a Streams child whose key is Audio, so Audio and
        // Streams both show the streams page; this needs Audio before Modules in kPageKeys.
        if (key == QLatin1String("Modules")) {
            QTreeWidgetItem* audio = m_items.value(QStringLiteral("Audio"));
            auto* streams = new QTreeWidgetItem(audio);
            streams->setData(0, Qt::UserRole, QStringLiteral("Audio"));
            m_items.insert(QStringLiteral("Streams"), streams);
            item = new QTreeWidgetItem(audio);
        } else {
            item = new QTreeWidgetItem(m_pageList);
        }
        item->setData(0, Qt::UserRole, key);
        m_items.insert(key, item);
    }
    m_pageList->expandAll();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    body->addWidget(m_pageList);
    body->addWidget(m_stack, 1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_title);
    root->addLayout(body, 1);
    resize(560, 470);
    // Centred on the primary screen's available area; with no screen the window keeps its default
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Returns -1 when no widget is hosted for the page or it is not in the stack.
int TOptions::StackIndexOf(TOptionsPage page) const {
    return m_stack->indexOf(m_hosted.value(QString::fromLatin1(KeyOf(page))));
}

void TOptions::ShowPage(TOptionsPage page) {
    BuildPages();
    // Selecting the item fires currentItemChanged, which picks the page through ChoosePage; if the
    // item is already current, no signal fires.
    m_pageList->setCurrentItem(m_items.value(QString::fromLatin1(KeyOf(page))));
}

void TOptions::ShowModulesPage() {
    BuildPages();
    m_pageList->setCurrentItem(m_items.value(QStringLiteral("Modules")));
}

// Before the build, the saved TabIndex answers, with Audio for values outside 0 to
// kOptionsPageCount - 1.
TOptionsPage TOptions::currentPage() const {
    if (!m_built) {
        const int saved = m_settings.TabIndex;
        return saved >= 0 && saved < kOptionsPageCount ? TOptionsPage(saved) : TOptionsPage::Audio;
    }
    // While the empty page is current, the recorded choice is the page the user would see.
    QWidget* shown = m_unshownPage ? m_chosenPage : m_stack->currentWidget();
    for (int p = 0; p < kOptionsPageCount; ++p)
        if (m_hosted.value(QString::fromLatin1(KeyOf(TOptionsPage(p)))) == shown)
            return TOptionsPage(p);
    return TOptionsPage::Audio; // the side page "Modules" belongs to Audio
}

void TOptions::ToggleShown() {
    setVisible(!isVisible());
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

// Swaps the page hosted under pageKey for page at the same stack position; a null page, an unknown
// key or the same widget is ignored. deleteLater defers the old page's deletion to the event loop.
void TOptions::hostPage(const QString& pageKey, QWidget* page) {
    BuildPages();
    QWidget* old = m_hosted.value(pageKey);
    if (!page || !old || old == page)
        return;
    const int index = m_stack->indexOf(old);
    // Inserting before removing keeps the order: with old at index 8, page takes 8, old moves to 9
    // and is then removed.
    m_stack->insertWidget(index, page);
    m_stack->removeWidget(old);
    old->deleteLater();
    m_hosted.insert(pageKey, page);
    // The recorded choice follows to the new widget, so ShowChosenPage never shows a deleted page.
    if (m_chosenPage == old)
        m_chosenPage = page;
}

QWidget* TOptions::pageParent() const {
    return Built()->m_stack;
}

// Before the build, the factory is queued and BuildPages runs it with the stack as parent; after
// the build it runs at once.
void TOptions::hostPageLater(const QString& pageKey,
                             std::function<QWidget*(QWidget* parent)> make) {
    if (m_built)
        hostPage(pageKey, make(m_stack));
    else
        m_laterPages.append({pageKey, std::move(make)});
}

// While the empty page is current, the choice is shown only outside creation; otherwise the stack
// switches directly.
void TOptions::ChoosePage(QWidget* page) {
    m_chosenPage = page;
    if (m_unshownPage && !m_creating)
        ShowChosenPage();
    else if (!m_unshownPage)
        m_stack->setCurrentWidget(page);
}

// One-time swap from the empty page to the chosen page, or to Audio when nothing was chosen;
// afterwards m_unshownPage is null and this returns at once.
void TOptions::ShowChosenPage() {
    if (!m_unshownPage)
        return;
    m_stack->setCurrentWidget(m_chosenPage ? m_chosenPage
                                           : m_hosted.value(QStringLiteral("Audio")));
    // Deleted at once rather than later, and the pointer is cleared, because ChoosePage and
    // currentPage test it.
    m_stack->removeWidget(m_unshownPage);
    delete m_unshownPage;
    m_unshownPage = nullptr;
}

// Each hook is told the current value at once, from the box or the saved setting, so the tray
// matches before the pages exist. Once built, a missing hook disables its box, and Retranslate
// gives the box its tooltip.
void TOptions::SetTrayHooks(std::function<void(bool)> minimizeToTray,
                            std::function<void(bool)> notifications) {
    m_trayMinimize = std::move(minimizeToTray);
    m_trayNotifications = std::move(notifications);
    if (m_trayMinimize)
        m_trayMinimize(MinimizeToTray());
    if (m_trayNotifications)
        m_trayNotifications(NotificationsEnabled());
    if (!m_built)
        return;
    m_misc->minimizeToTray->setEnabled(bool(m_trayMinimize));
    m_misc->notifications->setEnabled(bool(m_trayNotifications));
    Retranslate();
}

// Before the build the saved value stands; after it the check box does.
bool TOptions::MinimizeToTray() const {
    return m_built ? m_misc->minimizeToTray->isChecked() : m_settings.MinimizeToTray;
}

bool TOptions::NotificationsEnabled() const {
    return m_built ? m_misc->notifications->isChecked() : m_settings.NotificationsEnabled;
}

void TOptions::ConnectControls() {
    // Items whose key has no hosted page are ignored.
    connect(m_pageList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        const QString key = item->data(0, Qt::UserRole).toString();
        if (QWidget* page = m_hosted.value(key))
            ChoosePage(page);
    });

    TStreamsPage* s = m_streams;
    // activated fires only on user choice, not on setCurrentIndex, so refilling the lists does not
    // re-apply devices or rates.
    connect(s->output, &QComboBox::activated, this, [this](int row) {
        if (m_engine)
            m_engine->SetOutputRow(row);
    });
    connect(s->rate, &QComboBox::activated, this, [this](int row) {
        if (m_engine)
            m_engine->SetRateRow(row);
    });
    connect(s->recordInput, &QComboBox::activated, this, &TOptions::ChooseRecordInput);
    connect(s->soundFont, &QComboBox::activated, this, [this](int row) {
        // Ignored while showEvent or FillPages refill the lists (m_showing).
        if (!m_showing)
            ApplySoundFontRow(row);
    });
    // The buffer goes through a static setter, so it applies without an engine; FillPages'
    // unblocked setValue also fires this when the value differs.
    connect(s->buffer, &QSlider::valueChanged, this, [](int v) { TEngineOptions::SetBuffer(v); });
    connect(s->fade, &QSlider::valueChanged, this, [this](int v) {
        if (m_engine)
            m_engine->SetFadeTime(v);
    });
    // The direct-connection flag and the proxy text are always sent together; the text applies
    // when editing finishes, not on each keystroke.
    auto applyProxy = [this] {
        TEngineOptions::SetProxy(m_streams->directConnection->isChecked(),
                                 m_streams->proxy->text());
    };
    connect(s->directConnection, &QCheckBox::toggled, this, applyProxy);
    connect(s->proxy, &QLineEdit::editingFinished, this, applyProxy);

    connect(m_modules->playbackMode, &QSlider::valueChanged, this, [this](int v) {
        if (m_engine)
            m_engine->SetPlaybackMode(v);
    });
    connect(m_modules->surround, &QSlider::valueChanged, this, [this](int v) {
        if (m_engine)
            m_engine->SetSurround(v);
    });
    connect(m_modules->ramping, &QSlider::valueChanged, this, [this](int v) {
        if (m_engine)
            m_engine->SetRamping(v);
    });

    TAppearancePage* a = m_appearance;
    // Without tracking, hue and saturation emit valueChanged only on release, so a drag recolours
    // the skin once.
    a->hue->setTracking(false);
    a->saturation->setTracking(false);
    connect(a->skin, &QComboBox::activated, this, &TOptions::ApplySkin);
    connect(a->hue, &QSlider::valueChanged, this, &TOptions::ApplySkin);
    connect(a->saturation, &QSlider::valueChanged, this, [this](int v) {
        // A value off the allowed steps is replaced; that setValue re-enters this handler with the
        // snapped value, which then applies the skin once.
        const int snapped = TAppearancePage::SnapSaturation(v);
        if (snapped != v) {
            m_appearance->saturation->setValue(snapped);
            return;
        }
        ApplySkin();
    });
    // Any of the four colour buttons or the draw style re-sends the whole appearance.
    for (TColourButton* b : {a->spectrumBars, a->spectrumTops, a->circle, a->oscilloscope})
        connect(b, &TColourButton::colourChosen, this, &TOptions::ApplyAppearance);
    connect(a, &TAppearancePage::drawStyleChosen, this, &TOptions::ApplyAppearance);

    connect(m_extensions->apply, &QPushButton::clicked, this, &TOptions::ApplyAssociations);

    connect(m_misc->minimizeToTray, &QCheckBox::toggled, this, [this](bool on) {
        if (m_trayMinimize)
            m_trayMinimize(on);
    });
    connect(m_misc->notifications, &QCheckBox::toggled, this, [this](bool on) {
        if (m_trayNotifications)
            m_trayNotifications(on);
    });
    connect(m_misc->magnet, &QCheckBox::toggled, this, [this](bool on) {
        if (m_ctx.setMagnet)
            m_ctx.setMagnet(on);
    });
    connect(m_misc->konami, &QCheckBox::toggled, this, &TOptions::ApplyKonami);
    connect(m_misc->language, &QComboBox::activated, this, [this](int row) {
        // Ignored while the list is refilled.
        if (!m_showing)
            ChooseLanguage(row);
    });
}

// Sets every text of the window and its pages; it needs the pages built, which its callers ensure.
void TOptions::Retranslate() {
    m_title->setCaption(OptText("Caption", "Options"));
    setWindowTitle(OptText("Caption", "Options"));
    m_title->closeButton()->setToolTip(OptText("btnHide", "Hide"));
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        it.value()->setText(
            0, OptText(("page" + it.key()).toLatin1().constData(), PageCaption(it.key())));
    // Only a page with a child named lblPlaceholder gets the notice.
    for (const char* key : {"MusicRipper", "Radio"}) {
        QWidget* page = m_hosted.value(QString::fromLatin1(key));
        if (auto* label =
                page ? page->findChild<QLabel*>(QStringLiteral("lblPlaceholder")) : nullptr)
            label->setText(OptText("lblPageNotBuilt", "This page is not part of this build."));
    }
    m_streams->Retranslate();
    m_modules->Retranslate();
    m_appearance->Retranslate();
    m_extensions->Retranslate();
    m_misc->Retranslate();
    const QString trayHint = OptText("hintTray", "Comes with the tray icon");
    // The tray tooltip appears only on boxes whose hook is missing.
    m_misc->minimizeToTray->setToolTip(m_trayMinimize ? QString() : trayHint);
    m_misc->notifications->setToolTip(m_trayNotifications ? QString() : trayHint);
    m_about->Retranslate();
    // A list holding just one entry with empty data is the no-font entry, so its text is
    // translated too.
    if (m_streams->soundFont->count() == 1 &&
        m_streams->soundFont->itemData(0).toString().isEmpty())
        m_streams->soundFont->setItemText(0, Msg("SNoMidiFont"));
}

void TOptions::ApplySavedSettings() {
    // The keys, in the order of the table; each takes effect now.
    const TIniFile ini(m_ctx.configFile);
    m_settings = TOptionsSettings::Read(ini);
    // m_asRead keeps the values as read from the file; CollectSettings falls back to it, and Write
    // receives it.
    m_asRead = m_settings;
    const TOptionsSettings& s = m_settings;
    // The ReplayGain choice is in force from start-up on, its box shown or not.
    if (m_ctx.sound)
        m_ctx.sound->replayGainSettings() = ks::ReadReplayGainSettings(m_ctx.configFile);
    // The buffer applies with or without an engine; the module modes need one.
    TEngineOptions::SetBuffer(s.BufferLenght);
    if (m_engine) {
        m_engine->SetPlaybackMode(s.PlaybMode);
        m_engine->SetSurround(s.SurroundMode);
        m_engine->SetRamping(s.RampingMode);
    }
    ApplyAppearance();
    if (m_ctx.setMagnet)
        m_ctx.setMagnet(s.Magnet);
    m_konamiShown = s.Konami;
    // The decorations apply only when the box was both revealed and checked; before the build no
    // pictures are made, only the debug button hook runs.
    ApplyKonami(s.Konami && s.KonamiToggle);
    TEngineOptions::SetProxy(s.IsDirectConnection, s.ProxyName);

    // The saved DSP choice, the visualisation choice and the fade time.
    const QString plugins = m_ctx.applicationPath + QStringLiteral("Plugins");
    const QStringList dspPaths = ks::FindDspPlugins(plugins);
    m_dspRow = ks::DspRowInForce(dspPaths, s.DspSelection);
    if (m_ctx.sound) {
        m_dspRestore = new QObject(this);
        ks::RestoreDspChoice(*m_ctx.sound, dspPaths, m_dspRow, s.DspModuleSelection, m_dspRestore);
    }
    TVisPluginState& vis = m_ctx.visPlugins ? *m_ctx.visPlugins : FallbackVis();
    vis.folder = m_ctx.applicationPath + QStringLiteral("VisPlugins/");
    RestoreVisChoice(vis, s.VisType, s.PlgSelect, s.ModSelect);
    // The visualisation starts here, once its choice is restored.
    if (m_ctx.startVisualisation)
        m_ctx.startVisualisation();
    if (m_engine)
        m_engine->SetFadeTime(s.FadingTime);

    // Soundfont: the saved row's font (the first of that name), else none
    // and the notice.
    const QList<TSoundFont> fonts = FindSoundFonts(plugins);
    m_fontRow = -1;
    // The saved row counts only when it is in range, and it is then replaced by the first font
    // with the same name: for fonts A, B, A and MidiFont 2, m_fontRow becomes 0.
    if (s.MidiFont >= 0 && s.MidiFont < fonts.size())
        for (int i = 0; i < fonts.size() && m_fontRow < 0; ++i)
            if (fonts[i].name == fonts[s.MidiFont].name)
                m_fontRow = i;
    // Without a usable font the notice shows and nothing loads; a failed load is only logged.
    if (m_fontRow < 0)
        ShowNoSoundFontNotice();
    else if (!TEngineOptions::ApplySoundFont(fonts[m_fontRow].path))
        DebugLog(QStringLiteral("Soundfont not loaded: ") + fonts[m_fontRow].path);
}

void TOptions::FillPages() {
    // Both flags hold for the whole fill, so the combo and visualisation handlers do not re-apply
    // the values being shown.
    m_showing = true;
    m_fillingPages = true;
    // Language, soundfont and skin lists (the output and recording devices
    // follow, see ListDevices: listing them starts the sound system).
    FillLanguages();
    FillSkins();
    const TOptionsSettings& s = m_settings;
    // During the build this only records the saved page, since m_creating is set; an out-of-range
    // TabIndex ends on Audio through KeyOf.
    ShowPage(TOptionsPage(s.TabIndex));
    m_streams->rate->setCurrentIndex(s.ComboFrequency);
    const QList<TSoundFont> fonts =
        FindSoundFonts(m_ctx.applicationPath + QStringLiteral("Plugins"));
    // m_fontRow was resolved at start-up; the list selects that font by name.
    if (m_fontRow >= 0 && m_fontRow < fonts.size()) {
        FillSoundFonts(fonts[m_fontRow].name);
    } else {
        QComboBox* list = m_streams->soundFont;
        const QSignalBlocker block(list);
        list->clear();
        list->addItem(Msg("SNoMidiFont"), QString());
        list->setCurrentIndex(0);
    }
    // Slider setValue is not blocked: valueChanged re-applies values already in force and
    // refreshes the value labels.
    m_streams->buffer->setValue(s.BufferLenght);
    m_streams->fade->setValue(s.FadingTime);
    m_modules->playbackMode->setValue(s.PlaybMode);
    m_modules->surround->setValue(s.SurroundMode);
    m_modules->ramping->setValue(s.RampingMode);
    {
        // Blocked so the skin is not re-applied while its saved hue and saturation are shown.
        const QSignalBlocker b1(m_appearance->hue), b2(m_appearance->saturation);
        m_appearance->hue->setValue(s.Hue);
        m_appearance->saturation->setValue(TAppearancePage::SnapSaturation(s.Saturation));
    }
    {
        // The page's own signals are blocked while the saved colours and draw style are set.
        const QSignalBlocker b1(m_appearance);
        m_appearance->spectrumBars->setColorRef(s.SpectrumBarsColor);
        m_appearance->spectrumTops->setColorRef(s.SpectrumTopsColor);
        m_appearance->circle->setColorRef(s.CircleColor);
        m_appearance->oscilloscope->setColorRef(s.OscilloscopeColor);
        m_appearance->setDrawStyle(DrawStyleOf(s));
    }
    m_extensions->icon->setValue(s.Icon);
    {
        const QSignalBlocker b1(m_misc->minimizeToTray), b2(m_misc->notifications);
        m_misc->minimizeToTray->setChecked(s.MinimizeToTray);
        m_misc->notifications->setChecked(s.NotificationsEnabled);
    }
    m_misc->minimizeToTray->setEnabled(bool(m_trayMinimize));
    m_misc->notifications->setEnabled(bool(m_trayNotifications));
    {
        const QSignalBlocker b1(m_misc->magnet), b2(m_misc->konami);
        m_misc->magnet->setChecked(s.Magnet);
        if (m_konamiShown)
            m_misc->konami->show();
        m_misc->konami->setChecked(s.Konami && s.KonamiToggle);
    }
    // The box's state is applied again, now that the pages exist and the title pictures can be
    // made.
    ApplyKonami(m_misc->konami->isChecked());
    {
        const QSignalBlocker b1(m_streams->directConnection), b2(m_streams->proxy);
        m_streams->proxy->setText(s.ProxyName);
        m_streams->directConnection->setChecked(s.IsDirectConnection);
    }
    // Both pages show the choices already in force: the resolved DSP row and the live vis state.
    m_dsp->ShowSelection(m_dspRow, s.DspModuleSelection);
    const TVisPluginState& vis = m_ctx.visPlugins ? *m_ctx.visPlugins : FallbackVis();
    m_vis->ShowChoice(vis.kind, vis.plugin, vis.module);
    m_fillingPages = false;
    m_showing = false;
}

// Without a data module the list holds only English; with one, every language and the active
// index. Blocking stops the language from being applied again.
void TOptions::FillLanguages() {
    const QSignalBlocker block(m_misc->language);
    m_misc->language->clear();
    if (!m_ctx.dataModule) {
        m_misc->language->addItem(QStringLiteral("English"));
        return;
    }
    for (const TLanguageInfo& l : m_ctx.dataModule->languages())
        m_misc->language->addItem(l.name);
    m_misc->language->setCurrentIndex(m_ctx.dataModule->languageIndex());
}

// Rescans the Plugins folder, with each item carrying its file path as data. An empty scan leaves
// one no-font entry with empty data; otherwise the item named select becomes current, or the first
// item if none has that name.
void TOptions::FillSoundFonts(const QString& select) {
    QComboBox* list = m_streams->soundFont;
    const QSignalBlocker block(list);
    list->clear();
    for (const TSoundFont& f : FindSoundFonts(m_ctx.applicationPath + QStringLiteral("Plugins")))
        list->addItem(f.name, f.path);
    if (list->count() == 0) {
        list->addItem(Msg("SNoMidiFont"), QString());
        list->setCurrentIndex(0);
        return;
    }
    const int row = list->findText(select);
    list->setCurrentIndex(row >= 0 ? row : 0);
}

void TOptions::ApplySoundFontRow(int row) {
    QComboBox* list = m_streams->soundFont;
    // A negative row counts as no path.
    const QString path = row >= 0 ? list->itemData(row).toString() : QString();
    if (path.isEmpty()) {
        // For an empty path, the list is reset and the notice shown only when the list is empty,
        // its first entry is the no-font entry, or no row was given.
        if (list->count() == 0 || list->itemData(0).toString().isEmpty() || row < 0) {
            const QSignalBlocker block(list);
            list->clear();
            list->addItem(Msg("SNoMidiFont"), QString());
            list->setCurrentIndex(0);
            ShowNoSoundFontNotice();
        }
        return;
    }
    if (!TEngineOptions::ApplySoundFont(path))
        DebugLog(QStringLiteral("Soundfont not loaded: ") + path);
}

void TOptions::ShowNoSoundFontNotice() {
    // Once per start, and never blocking the start-up.
    if (m_noSoundFontNoticeShown)
        return;
    m_noSoundFontNoticeShown = true;
    auto* box = new QMessageBox(QMessageBox::Information, Msg("SConfirm"), Msg("SMidiDisabled"),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("NoMidiFontBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal and shown with show(), so the caller goes on at once; WA_DeleteOnClose frees the
    // box when it is dismissed.
    box->setWindowModality(Qt::NonModal);
    box->show();
    DebugLog(Msg("SNoMidiFont"));
}

void TOptions::FillSkins() {
    QComboBox* list = m_appearance->skin;
    const QSignalBlocker block(list);
    // Skins come from the data module's folder, else from Skins under the application path.
    const QString folder =
        m_ctx.dataModule ? m_ctx.dataModule->skinsFolder() : m_ctx.applicationPath + "Skins";
    list->clear();
    list->addItems(TSkin::AvailableSkins(folder));
    // If the running skin is not listed, findText gives -1 and row 0 is selected.
    list->setCurrentIndex(std::max(0, list->findText(TSkin::Current().name())));
}

// Rows out of range, including -1 from an empty list, are ignored.
void TOptions::ChooseRecordInput(int row) {
    if (row < 0 || row >= m_streams->recordInput->count())
        return;
    m_recordInput = row;
    m_streams->recordInput->setCurrentIndex(row);
    Q_EMIT recordInputChanged(row);
}

void TOptions::ApplySkin() {
    if (!m_ctx.dataModule)
        return;
    TSkinChoice choice;
    choice.name = m_appearance->skin->currentText();
    choice.hue = m_appearance->hue->value();
    choice.saturation = m_appearance->saturation->value();
    m_ctx.dataModule->ApplySkin(choice);
}

TVisAppearance TOptions::SavedAppearance() const {
    const TOptionsSettings& s = m_settings;
    TVisAppearance a;
    // Only the low 24 bits of each saved colour are kept.
    a.spectrumBars = s.SpectrumBarsColor & 0xFFFFFF;
    a.spectrumTops = s.SpectrumTopsColor & 0xFFFFFF;
    a.circle = s.CircleColor & 0xFFFFFF;
    a.oscilloscope = s.OscilloscopeColor & 0xFFFFFF;
    a.drawStyle = DrawStyleOf(s);
    return a;
}

void TOptions::ApplyAppearance() {
    if (!m_ctx.applyAppearance)
        return;
    // Before the build the saved appearance is sent; after it, the controls' current values.
    if (!m_built) {
        m_ctx.applyAppearance(SavedAppearance());
        return;
    }
    TVisAppearance a;
    a.spectrumBars = m_appearance->spectrumBars->colorRef();
    a.spectrumTops = m_appearance->spectrumTops->colorRef();
    a.circle = m_appearance->circle->colorRef();
    a.oscilloscope = m_appearance->oscilloscope->colorRef();
    a.drawStyle = m_appearance->drawStyle();
    m_ctx.applyAppearance(a);
}

void TOptions::ChooseLanguage(int row) {
    if (!m_ctx.dataModule)
        return;
    // The data module returns the index actually in force, and the list is set to it without
    // signals.
    const int index = m_ctx.dataModule->SwitchLanguage(row);
    const QSignalBlocker block(m_misc->language);
    m_misc->language->setCurrentIndex(index);
}

// Checks the boxes of extensions currently associated; it never unchecks, so boxes the user
// checked stay checked.
void TOptions::RefreshAssociations() {
    const TFileAssociations assoc = TFileAssociations::FromEnvironment(m_ctx.programPath);
    for (auto it = m_extensions->boxes().begin(); it != m_extensions->boxes().end(); ++it)
        if (assoc.IsAssociated(it.key()))
            it.value()->setChecked(true);
}

void TOptions::ApplyAssociations() {
    TFileAssociations assoc = TFileAssociations::FromEnvironment(m_ctx.programPath);
    // The checked map and icon value go to Apply; a failure only logs the file's name.
    if (!assoc.Apply(m_extensions->CheckedState(), m_extensions->icon->value()))
        DebugLog(QStringLiteral("File associations: could not write ") + assoc.mimeAppsFile());
}

// Runs once, at first show; the names are cached for FillDeviceLists.
void TOptions::ListDevices() {
    if (m_devicesListed)
        return;
    m_devicesListed = true;
    m_outputNames = OutputDeviceNames();
    m_recordNames = RecordInputNames();
    if (m_recordNames.isEmpty()) {
        m_recordInput = -1;
        if (m_ctx.setRecordEnabled)
            m_ctx.setRecordEnabled(false);
    } else {
        // The stored input is clamped into the list: 3 with two devices becomes 1, and -1 becomes
        // 0.
        m_recordInput = std::clamp(m_recordInput, 0, int(m_recordNames.size()) - 1);
    }
    if (m_built)
        FillDeviceLists();
    // The chosen input is announced only when a recording device exists.
    if (m_recordInput >= 0)
        Q_EMIT recordInputChanged(m_recordInput);
}

void TOptions::FillDeviceLists() {
    QComboBox* output = m_streams->output;
    output->clear();
    output->addItems(m_outputNames);
    // The saved output is one above its row, so 0 or any value out of range selects row 0.
    const int outputRow = m_asRead.SelectedOutput - 1;
    output->setCurrentIndex(outputRow >= 0 && outputRow < output->count() ? outputRow : 0);
    QComboBox* list = m_streams->recordInput;
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(m_recordNames);
    list->setEnabled(!m_recordNames.isEmpty());
    list->setToolTip(m_recordNames.isEmpty() ? OptText("hintNoRecordDevice", "No recording device")
                                             : QString());
    // -1 when there are no devices, leaving nothing selected.
    list->setCurrentIndex(m_recordInput);
}

// On every show this swaps in the chosen page, lists devices once and re-marks associations. It
// also rescans languages, fonts, DSP and vis plugins and skins, keeping the current font by name.
// m_showing guards the combo handlers meanwhile.
void TOptions::showEvent(QShowEvent* e) {
    ShowChosenPage();
    m_showing = true;
    ListDevices();
    RefreshAssociations();
    if (m_ctx.dataModule)
        m_ctx.dataModule->RescanLanguages();
    FillLanguages();
    const int font = m_streams->soundFont->currentIndex();
    FillSoundFonts(font >= 0 ? m_streams->soundFont->itemText(font) : QString());
    m_dsp->FillList();
    m_vis->SetShowing(true);
    m_vis->RefreshPluginList();
    m_vis->SetShowing(false);
    FillSkins();
    // The about page runs only while the window is shown; hideEvent and closeEvent stop it.
    m_about->SetRunning(true);
    m_showing = false;
    // Growing comes after refilling, since new entries can widen the pages.
    GrowToFitPages();
    QWidget::showEvent(e);
}

// The pages laid out in the user's font and style can need more room than
// the window's first size; squeezed, their rows would overlap. A page styled
// when first chosen asks for its room again through a layout request.
void TOptions::GrowToFitPages() {
    // Only ever grows: 560×470 with a hint of 600×450 becomes 600×470.
    resize(size().expandedTo(minimumSizeHint()));
}

bool TOptions::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // The base handler runs first, so the check uses the updated size hint.
    if (e->type() == QEvent::LayoutRequest && isVisible())
        GrowToFitPages();
    return handled;
}

void TOptions::hideEvent(QHideEvent* e) {
    if (m_about)
        m_about->SetRunning(false);
    QWidget::hideEvent(e);
}

// Fills m_settings from the controls once built; otherwise from what start-up resolved and the
// live DSP and vis state, so an unopened window saves what it applied.
void TOptions::CollectSettings() {
    TOptionsSettings& s = m_settings;
    if (m_ctx.dataModule) {
        s.Lang = m_ctx.dataModule->languageIndex();
        s.LoadSkins = TSkin::Current().name();
    }
    if (!m_built) {
        // What the pages would have shown and kept, never having been built.
        s.TabIndex = int(currentPage());
        // The resolved font row, else the row as read.
        s.MidiFont = m_fontRow >= 0 ? m_fontRow : m_asRead.MidiFont;
        s.DspSelection = m_dspRow;
        const ks::TDspHost* dsp = m_ctx.sound ? &m_ctx.sound->dsp() : nullptr;
        // A running DSP host gives its module; with DSP row 0 the module is 0; otherwise the saved
        // module, at least 0.
        s.DspModuleSelection = dsp && dsp->isRunning() ? dsp->module()
                               : m_dspRow == 0         ? 0
                                                       : std::max(0, m_asRead.DspModuleSelection);
        // Snapped as the page would have shown it.
        s.Saturation = TAppearancePage::SnapSaturation(s.Saturation);
        const TVisAppearance a = SavedAppearance();
        s.SpectrumBarsColor = a.spectrumBars;
        s.SpectrumTopsColor = a.spectrumTops;
        s.CircleColor = a.circle;
        s.OscilloscopeColor = a.oscilloscope;
        s.VisualizationLineMode = a.drawStyle == 0;
        s.VisualizationBarMode = a.drawStyle == 1;
        s.VisualizationDotMode = a.drawStyle == 2;
        const TVisPluginState& vis = m_ctx.visPlugins ? *m_ctx.visPlugins : FallbackVis();
        s.VisType = vis.kind;
        s.PlgSelect = vis.plugin;
        s.ModSelect = vis.module;
        s.KonamiToggle = m_asRead.Konami && m_asRead.KonamiToggle;
        s.Konami = m_konamiShown;
        return;
    }
    s.TabIndex = int(currentPage());
    s.ComboFrequency = m_streams->rate->currentIndex();
    const QComboBox* fonts = m_streams->soundFont;
    // The no-font entry has empty data and is saved as -1.
    s.MidiFont =
        fonts->currentIndex() >= 0 && !fonts->itemData(fonts->currentIndex()).toString().isEmpty()
            ? fonts->currentIndex()
            : -1;
    if (s.MidiFont == -1 && m_asRead.MidiFont != -1 &&
        (fonts->count() == 1 && fonts->itemData(0).toString().isEmpty()))
        s.MidiFont = m_asRead.MidiFont; // nothing to choose from: keep the saved row
    s.BufferLenght = m_streams->buffer->value();
    s.FadingTime = m_streams->fade->value();
    s.PlaybMode = m_modules->playbackMode->value();
    s.SurroundMode = m_modules->surround->value();
    s.RampingMode = m_modules->ramping->value();
    s.DspSelection = m_dsp->pluginSelection();
    s.DspModuleSelection = m_dsp->moduleSelection();
    s.Hue = m_appearance->hue->value();
    s.Saturation = m_appearance->saturation->value();
    s.SpectrumBarsColor = m_appearance->spectrumBars->colorRef();
    s.SpectrumTopsColor = m_appearance->spectrumTops->colorRef();
    s.CircleColor = m_appearance->circle->colorRef();
    s.OscilloscopeColor = m_appearance->oscilloscope->colorRef();
    const int style = m_appearance->drawStyle();
    s.VisualizationLineMode = style == 0;
    s.VisualizationBarMode = style == 1;
    s.VisualizationDotMode = style == 2;
    s.VisType = m_vis->kind();
    s.PlgSelect = m_vis->pluginRow();
    s.ModSelect = m_vis->moduleRow();
    s.Icon = m_extensions->icon->value();
    s.MinimizeToTray = m_misc->minimizeToTray->isChecked();
    s.NotificationsEnabled = m_misc->notifications->isChecked();
    s.Magnet = m_misc->magnet->isChecked();
    // isVisibleTo tells whether the box was shown on the page, whether or not the window is open.
    s.Konami = m_misc->konami->isVisibleTo(m_misc);
    s.KonamiToggle = m_misc->konami->isChecked();
    s.IsDirectConnection = m_streams->directConnection->isChecked();
    s.ProxyName = m_streams->proxy->text();
}

// Collecting first makes the file get the current values.
void TOptions::WriteSettings() {
    CollectSettings();
    TIniFile ini(m_ctx.configFile);
    m_settings.Write(ini, m_asRead);
}

bool TOptions::eventFilter(QObject* watched, QEvent* e) {
    // Each release once, where it enters the program: at its native window.
    if (e->type() == QEvent::KeyRelease && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Auto-repeats are skipped, so a held key counts once; the matcher gets the key and a
        // millisecond time.
        if (!key->isAutoRepeat() &&
            m_keySequence.Released(key->key(), QDateTime::currentMSecsSinceEpoch()))
            RevealKonami();
    }
    // The event is passed on, never consumed here.
    return QWidget::eventFilter(watched, e);
}

// Before the build only the flag is set; FillPages shows the box.
void TOptions::RevealKonami() {
    m_konamiShown = true;
    if (m_built)
        m_misc->konami->show();
}

void TOptions::ApplyKonami(bool on) {
    // Pictures beside the caption: a star on either side, in the caption's colour.
    if (on && m_konamiPictures.isEmpty() && m_built) {
        auto* row = qobject_cast<QHBoxLayout*>(m_title->layout());
        for (int side = 0; side < 2 && row; ++side) {
            QPixmap star(16, 16);
            star.fill(Qt::transparent);
            QPainter p(&star);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // Ten points alternate outer radius 7.5 and inner 3.2 every 36 degrees from straight
            // up, around (8, 8.5); y is subtracted because screen y grows downward.
            for (int i = 0; i < 10; ++i) {
                const double r = i % 2 ? 3.2 : 7.5;
                const double a = M_PI / 2 + i * M_PI / 5;
                const QPointF pt(8 + r * std::cos(a), 8.5 - r * std::sin(a));
                i ? path.lineTo(pt) : path.moveTo(pt);
            }
            p.fillPath(path, palette().color(QPalette::Highlight));
            p.end();
            auto* picture = new QLabel(m_title);
            picture->setObjectName(QStringLiteral("imgKonami"));
            picture->setPixmap(star);
            picture->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The first star goes to index 0; the second to index 2, one past the item the first
            // star pushed to 1.
            row->insertWidget(side == 0 ? 0 : 2, picture); // around the caption
            m_konamiPictures << picture;
        }
    }
    for (QWidget* picture : std::as_const(m_konamiPictures))
        picture->setVisible(on);
    // The debug button follows the same switch.
    if (m_ctx.showDebugButton)
        m_ctx.showDebugButton(on);
}

// Closing stops the about page and writes the settings before accepting.
void TOptions::closeEvent(QCloseEvent* e) {
    if (m_about)
        m_about->SetRunning(false);
    WriteSettings();
    e->accept();
}
