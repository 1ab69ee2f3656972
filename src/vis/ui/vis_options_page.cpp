/*
 * Builds the options page that picks a visualizer kind, plug-in and module, writing each choice
 * into the shared TVisPluginState. Picking a kind refills the plug-in list from the folder, and
 * selecting a plug-in fills the description and the module list. Clicks call the start callback.
 * While m_showing is set these steps only select, and ShowChoice sets it around its own work so
 * that restoring a choice starts nothing.
 */
#include "vis/ui/vis_options_page.h"

#include "app/language.h"
#include "app/messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Row shown for kinds whose plug-ins this platform cannot run.
QString UnavailableText(const QString& caption) {
    return LangText(QStringLiteral("Options"), QStringLiteral("lblVisUnavailable"),
                    QStringLiteral("No %1 plug-ins on this platform"))
        .arg(caption);
}

} // namespace

TVisualizerOptionsPage::TVisualizerOptionsPage(TVisPluginState& state, QString folder,
                                               std::function<void()> start,
                                               std::function<bool()> channelExists, QWidget* parent)
    : QWidget(parent), m_state(state), m_start(std::move(start)),
      m_channelExists(std::move(channelExists)), m_type(new QComboBox(this)),
      m_pluginList(new QListWidget(this)), m_modules(new QListWidget(this)),
      m_description(new QLabel(this)), m_config(new QPushButton(this)) {
    setObjectName(QStringLiteral("VisualizerPage"));
    // The page sets the shared state's folder, which FillPluginList later passes to
    // FindVisPlugins.
    m_state.folder = std::move(folder);
    m_type->setObjectName(QStringLiteral("cbVisType"));
    m_pluginList->setObjectName(QStringLiteral("lbPlugins"));
    m_modules->setObjectName(QStringLiteral("sgModules"));
    m_description->setObjectName(QStringLiteral("lblDescription"));
    m_description->setWordWrap(true);
    m_config->setObjectName(QStringLiteral("btnConfig"));
    // Lets eventFilter see the plug-in list's keys before the list does.
    m_pluginList->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_typeLabel = new QLabel(this);
    form->addRow(m_typeLabel, m_type);
    layout->addLayout(form);
    layout->addWidget(m_pluginList, 1);
    layout->addWidget(m_description);
    layout->addWidget(m_modules, 2);
    layout->addWidget(m_config, 0, Qt::AlignRight);
    RetranslateUi();
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TVisualizerOptionsPage::RetranslateUi);

    // activated fires only on a user's choice, so the setCurrentIndex calls in RetranslateUi and
    // ChooseKind do not re-enter ChooseKind.
    connect(m_type, &QComboBox::activated, this, &TVisualizerOptionsPage::ChooseKind);
    connect(m_pluginList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ClickPlugin(m_pluginList->row(item)); });
    connect(m_modules, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ClickModule(m_modules->row(item)); });
    // The projectM presets have no settings dialog; the button stays for the
    // kinds that would have one.
    connect(m_config, &QPushButton::clicked, this, [] {});
}

void TVisualizerOptionsPage::RetranslateUi() {
    // clear() resets the index to -1, so the row is saved first; on the first call it is already
    // -1 and the stored kind is used.
    const int current = m_type->currentIndex();
    m_type->clear();
    QStringList captions = VisKindCaptions();
    // Row 0 shows the SNone message in place of its caption.
    captions[0] = Msg("SNone");
    m_type->addItems(captions);
    m_type->setCurrentIndex(current < 0 ? m_state.kind : current);
    const QString section = QStringLiteral("Options");
    m_typeLabel->setText(LangText(section, QStringLiteral("lblVisType"), QStringLiteral("Type :")));
    m_config->setText(
        LangText(section, QStringLiteral("btnConfig"), QStringLiteral("Configuration")));
    // A lone row with no flags is the unavailable placeholder from FillPluginList; its text is
    // rebuilt in the new language.
    if (m_pluginList->count() == 1 && m_pluginList->item(0)->flags() == Qt::NoItemFlags)
        m_pluginList->item(0)->setText(UnavailableText(VisKindCaptions()[m_state.kind]));
}

bool TVisualizerOptionsPage::eventFilter(QObject* watched, QEvent* e) {
    // Arrow keys would start plug-in after plug-in: the list ignores them.
    if (watched == m_pluginList && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right)
            return true;
    }
    // Keys other than arrows, and all other events, get the base handling.
    return QWidget::eventFilter(watched, e);
}

void TVisualizerOptionsPage::ClearModules() {
    m_modules->clear();
    m_description->clear();
}

void TVisualizerOptionsPage::ChooseKind(int kind) {
    // An out-of-range kind falls back to kVisNone.
    if (kind < 0 || kind >= kVisKindCount)
        kind = kVisNone;
    ClearModules();
    m_state.kind = kind;
    // The combo is touched only when it differs, as when ShowChoice calls this.
    if (m_type->currentIndex() != kind)
        m_type->setCurrentIndex(kind);
    m_config->setEnabled(kind != kVisNone);
    FillPluginList();
    // Outside the showing phase a new kind starts at once; with an empty list currentRow is -1, so
    // only the start callback runs.
    if (!m_showing)
        ClickPlugin(m_pluginList->currentRow());
}

void TVisualizerOptionsPage::FillPluginList() {
    m_filling = true;
    // The selected name is saved before clear(), so the same plug-in can be found again in the new
    // list.
    const QListWidgetItem* selected = m_pluginList->currentItem();
    const QString remembered = selected ? selected->text() : QString();
    m_pluginList->clear();
    m_state.plugins.clear();
    if (m_state.kind == kVisNone) {
        m_filling = false;
        return;
    }
    // For an unavailable kind, a single disabled row explains why, and the state keeps no
    // plug-ins.
    if (!VisKindAvailable(m_state.kind)) {
        auto* row = new QListWidgetItem(UnavailableText(VisKindCaptions()[m_state.kind]));
        row->setFlags(Qt::NoItemFlags);
        m_pluginList->addItem(row);
        ClearModules();
        m_filling = false;
        return;
    }
    m_state.plugins = FindVisPlugins(m_state.kind, m_state.folder);
    for (const TVisPlugin& p : m_state.plugins)
        m_pluginList->addItem(p.name);
    if (m_state.plugins.isEmpty()) {
        ClearModules();
        m_filling = false;
        return;
    }
    // Row 0 unless the remembered name matches exactly; a name missing from the new list leaves
    // row 0.
    int row = 0;
    if (!remembered.isEmpty()) {
        const auto found = m_pluginList->findItems(remembered, Qt::MatchExactly);
        if (!found.isEmpty())
            row = m_pluginList->row(found.first());
    }
    m_pluginList->setCurrentRow(row);
    m_filling = false;
    // This fills the description and modules but starts nothing; starting is left to ChooseKind's
    // ClickPlugin.
    if (!m_showing)
        SelectPlugin(row);
}

void TVisualizerOptionsPage::SelectPlugin(int row) {
    // Guards the -1 row of an empty list.
    if (row < 0 || row >= m_state.plugins.size())
        return;
    m_state.plugin = row;
    const TVisPlugin& plugin = m_state.plugins[row];
    m_description->setText(plugin.description);
    m_modules->clear();
    m_modules->addItems(plugin.modules);
    // Selecting a plug-in resets the module to the first; a plug-in without modules leaves
    // m_state.module unchanged.
    if (!plugin.modules.isEmpty()) {
        m_state.module = 0;
        m_modules->setCurrentRow(0);
    }
}

void TVisualizerOptionsPage::ClickPlugin(int row) {
    if (row >= 0 && row < m_state.plugins.size())
        SelectPlugin(row);
    // The start callback runs even when the row is out of range.
    if (m_start)
        m_start();
}

void TVisualizerOptionsPage::ClickModule(int row) {
    const TVisPlugin* plugin = m_state.SelectedPlugin();
    if (!plugin || row < 0 || row >= plugin->modules.size())
        return;
    m_state.module = row;
    m_modules->setCurrentRow(row);
    const bool channel = m_channelExists ? m_channelExists() : false;
    // A module click restarts only the Winamp kind, and only when a channel exists to feed it.
    if (m_state.kind == kVisWinamp && channel && m_start)
        m_start();
}

void TVisualizerOptionsPage::ShowChoice(int kind, int plugin, int module) {
    const bool wasShowing = m_showing;
    m_showing = true; // choose quietly
    ChooseKind(kind);
    // An out-of-range plug-in falls back to 0; with an empty list SelectPlugin then does nothing.
    if (plugin < 0 || plugin >= m_state.plugins.size())
        plugin = 0;
    m_pluginList->setCurrentRow(m_state.plugins.isEmpty() ? -1 : plugin);
    SelectPlugin(plugin);
    const TVisPlugin* p = m_state.SelectedPlugin();
    // The saved module overrides the 0 that SelectPlugin set; an out-of-range one keeps it.
    if (p && module >= 0 && module < p->modules.size()) {
        m_state.module = module;
        m_modules->setCurrentRow(module);
    }
    // Restored rather than cleared, so a call made while the window shows keeps the flag set.
    m_showing = wasShowing;
}
