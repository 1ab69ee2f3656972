/*
 * Lists the plug-in libraries found in a folder, shows the selected one's name, version and
 * modules, and loads the user's choice into the sound chain. A library not yet probed is handed to
 * ProbeDspPluginLater. The page then shows a busy bar and stops the old plug-in at once, and the
 * callback loads the new one only if its path is still the one being checked. m_busy marks list
 * changes made by the code itself, so ChoosePlugin and ChooseModule ignore them. m_lastChosen
 * keeps a repeated choice of the same row from reloading.
 */
#include "sound/ui/dsp_plugins_page.h"

#include "app/app_path.h"
#include "app/language.h"
#include "sound/ladspa_probe.h"
#include "sound/sound_chain.h"
#include "sound/sound_messages.h"
#include "sound/ui/dsp_config_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace ks {

namespace {
// Text from the Dsp section of the language file, or the given default.
QString Tr(const char* key, const char* def) {
    return LangText(QStringLiteral("Dsp"), QString::fromLatin1(key), QString::fromUtf8(def));
}

void SelectText(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    // Falls back to row 0 when the text is not found, for example a library removed since the last
    // fill; on the plug-in list row 0 is "None".
    list->setCurrentRow(found.isEmpty() ? 0 : list->row(found.front()));
}
} // namespace

TDspPluginsPage::TDspPluginsPage(TSoundChain& chain, QWidget* parent, QString pluginsFolder)
    : QWidget(parent), m_chain(chain),
      m_folder(pluginsFolder.isEmpty() ? ApplicationPath() + QStringLiteral("Plugins")
                                       : std::move(pluginsFolder)) {
    setObjectName("DspPage");
    m_count = new QLabel(this);
    m_count->setObjectName("DsPCount");
    m_list = new QListWidget(this);
    m_list->setObjectName("DspListBox");
    m_versionCaption = new QLabel(this);
    m_version = new QLabel(this);
    m_version->setObjectName("DspVersion");
    m_nameCaption = new QLabel(this);
    m_name = new QLabel(this);
    m_name->setObjectName("DspName");
    m_name->setWordWrap(true);
    m_modulesCaption = new QLabel(this);
    m_modules = new QListWidget(this);
    m_modules->setObjectName("DspModules");
    m_config = new QPushButton(this);
    m_config->setObjectName("btnDspConfig");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("DspChecking");
    m_progress->setRange(0, 0); // busy: the helper reports no steps
    m_progress->setTextVisible(true);
    m_progress->hide();

    auto* grid = new QGridLayout(this);
    // The plug-in list spans rows 1 to 5 on the left, captions and values share columns 1 and 2,
    // and the busy bar spans row 6.
    grid->addWidget(m_count, 0, 0, 1, 2);
    grid->addWidget(m_list, 1, 0, 5, 1);
    grid->addWidget(m_versionCaption, 1, 1);
    grid->addWidget(m_version, 1, 2);
    grid->addWidget(m_nameCaption, 2, 1);
    grid->addWidget(m_name, 2, 2);
    grid->addWidget(m_modulesCaption, 3, 1, 1, 2);
    grid->addWidget(m_modules, 4, 1, 1, 2);
    grid->addWidget(m_config, 5, 1, 1, 2);
    grid->addWidget(m_progress, 6, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    connect(m_list, &QListWidget::itemClicked, this, &TDspPluginsPage::ChoosePlugin);
    connect(m_modules, &QListWidget::itemClicked, this, &TDspPluginsPage::ChooseModule);
    connect(m_config, &QPushButton::clicked, this, &TDspPluginsPage::OpenConfiguration);
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TDspPluginsPage::retranslate);
    retranslate();
}

void TDspPluginsPage::retranslate() {
    m_versionCaption->setText(Tr("Version", "Version :"));
    m_nameCaption->setText(Tr("Name", "Dsp name :"));
    m_modulesCaption->setText(Tr("Modules", "Dsp modules :"));
    m_config->setText(Tr("Configuration", "Configuration"));
    m_progress->setFormat(Tr("Checking", "Checking the plug-in..."));
    // The list is rebuilt so the "None" row takes the new language's text.
    FillList();
}

void TDspPluginsPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The folder is scanned again each time the page is shown, so libraries added in the meantime
    // appear.
    FillList();
}

void TDspPluginsPage::FillList() {
    const bool wasBusy = m_busy;
    m_busy = true; // rebuilding the rows is no choice of the user
    // The selection is kept by its text and found again after the rows are rebuilt.
    const QString selected = m_list->currentItem() ? m_list->currentItem()->text() : QString();
    m_list->clear();
    m_list->addItem(SoundMsg("SNone"));
    for (const QString& path : FindDspPlugins(m_folder)) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), m_list);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    m_count->setText(SoundMsg("SAvailableDSP") + QStringLiteral(" : ") +
                     QString::number(m_list->count() - 1));
    // With nothing selected before, the "None" row is selected.
    SelectText(m_list, selected.isEmpty() ? m_list->item(0)->text() : selected);
    // The caller's busy state is restored rather than cleared, so a FillList called inside a busy
    // section leaves that section guarded.
    m_busy = wasBusy;
    ShowInfo();
}

void TDspPluginsPage::ShowInfo() {
    // The module's text is kept so it can be selected again once the module list is rebuilt.
    const QString module = m_modules->currentItem() ? m_modules->currentItem()->text() : QString();
    m_version->setText(QStringLiteral("0.0.0"));
    m_name->setText(SoundMsg("SNoPlugin"));
    m_name->setToolTip({});
    m_modules->clear();
    const int row = m_list->currentRow();
    // Row 0 ("None") and no selection both give an empty path.
    const QString path = row > 0 ? m_list->item(row)->data(Qt::UserRole).toString() : QString();
    std::optional<TDspPluginInfo> info;
    // The loaded plug-in's own info is used when it is the selected library, with no probe needed.
    if (!path.isEmpty() && m_chain.dsp().isLoaded() && m_chain.dsp().info().path == path) {
        info = m_chain.dsp().info();
    } else if (!path.isEmpty() && QFileInfo::exists(path)) {
        // Trying a library takes a helper process (up to seconds): a file not
        // tried yet is tried on a worker and shown when the answer comes.
        if (const auto cached = CachedDspPlugin(path)) {
            info = *cached;
        } else if (path != m_checkingPath) {
            ProbeDspPluginLater(path, this, [this, path](const std::optional<TDspPluginInfo>&) {
                // The callback refreshes only if the same row is still selected and the cache now
                // holds the library; otherwise the defaults stay.
                const int now = m_list->currentRow();
                if (now > 0 && m_list->item(now)->data(Qt::UserRole).toString() == path &&
                    CachedDspPlugin(path))
                    ShowInfo();
            });
        }
    }
    if (info) {
        m_version->setText(info->version);
        m_name->setText(info->name);
        m_name->setToolTip(info->maker);
        m_modules->addItems(info->moduleNames());
    } else {
        m_modules->addItem(SoundMsg("SNone"));
    }
    // An empty module text selects row 0.
    SelectText(m_modules, module);
}

void TDspPluginsPage::ChoosePlugin() {
    const int row = m_list->currentRow();
    // Returns while the code itself is changing the lists, when no row is selected, and when the
    // row is the one chosen last.
    if (m_busy || row < 0 || row == m_lastChosen)
        return;
    m_lastChosen = row;
    QString path;
    if (row > 0) {
        path = m_list->item(row)->data(Qt::UserRole).toString();
        // A library deleted since the list was filled is treated as "None".
        if (!QFileInfo::exists(path))
            path.clear();
    }
    // "None" and libraries already probed need no helper: any pending check is abandoned and the
    // choice loads now.
    if (path.isEmpty() || CachedDspPlugin(path)) {
        m_checkingPath.clear();
        m_progress->hide();
        LoadChosen(path);
        return;
    }
    // Not tried yet: the old plug-in stops now, the new one loads once the
    // helper has answered (loading is then only opening the library).
    m_checkingPath = path;
    m_progress->show();
    ShowInfo();
    ProbeDspPluginLater(path, this, [this, path](const std::optional<TDspPluginInfo>&) {
        // Comparing the path lets a late answer for an abandoned row be ignored.
        if (m_checkingPath != path)
            return; // another row was chosen meanwhile
        m_checkingPath.clear();
        m_progress->hide();
        LoadChosen(path);
    });
    m_busy = true;
    // An empty path frees the old plug-in, so it no longer plays while the new one is checked.
    m_chain.choosePlugin(QString(), 0);
    m_busy = false;
}

void TDspPluginsPage::LoadChosen(const QString& path) {
    m_busy = true;
    ShowInfo();
    // A module saved at start-up takes precedence over the list row, once only. A row of -1 before
    // the list fills becomes module 0 through max.
    const int module = m_restoreModule >= 0 ? m_restoreModule : m_modules->currentRow();
    m_restoreModule = -1;
    m_chain.choosePlugin(path, std::max(0, module));
    ShowInfo(); // the loaded plug-in's own description
    if (m_chain.dsp().isRunning())
        m_modules->setCurrentRow(m_chain.dsp().module());
    m_busy = false;
}

void TDspPluginsPage::ChooseModule() {
    if (m_busy || !m_chain.dsp().isRunning() || m_modules->currentRow() < 0)
        return;
    m_chain.chooseModule(m_modules->currentRow());
}

void TDspPluginsPage::OpenConfiguration() {
    if (!m_chain.dsp().isRunning())
        return;
    // The dialog deletes itself on close, and each click opens a new one.
    auto* dialog = new TDspConfigDialog(m_chain.dsp(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void TDspPluginsPage::RestoreSelection(int pluginRow, int moduleRow) {
    FillList();
    m_busy = true;
    // An out-of-range row falls back to 0, "None".
    m_list->setCurrentRow(pluginRow >= 0 && pluginRow < m_list->count() ? pluginRow : 0);
    ShowInfo();
    m_modules->setCurrentRow(moduleRow >= 0 && moduleRow < m_modules->count() ? moduleRow : 0);
    m_busy = false;
    m_restoreModule = std::max(0, moduleRow); // the module list may fill only once checked
    m_lastChosen = -1;                        // run the choice once even for "None"
    // Runs with m_busy cleared, so the choice really loads.
    ChoosePlugin();
}

void TDspPluginsPage::ShowSelection(int pluginRow, int moduleRow) {
    FillList();
    m_busy = true;
    m_list->setCurrentRow(pluginRow >= 0 && pluginRow < m_list->count() ? pluginRow : 0);
    ShowInfo();
    if (m_chain.dsp().isRunning())
        m_modules->setCurrentRow(m_chain.dsp().module());
    else
        m_modules->setCurrentRow(moduleRow >= 0 && moduleRow < m_modules->count() ? moduleRow : 0);
    // Unlike RestoreSelection, the shown row counts as chosen, so choosing it again does not
    // reload the running plug-in.
    m_lastChosen = m_list->currentRow();
    m_busy = false;
}

int TDspPluginsPage::pluginSelection() const {
    // No selection (-1) is reported as row 0.
    return std::max(0, m_list->currentRow());
}
int TDspPluginsPage::moduleSelection() const {
    return std::max(0, m_modules->currentRow());
}

} // namespace ks
