// The "Dsp plugins" page: the LADSPA libraries found under "Plugins", the
// chosen one's name, version and modules, and its "Configuration" dialog.
// A widget of its own so the options window can hold it as a page.
#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace ks {

class TSoundChain;

class TDspPluginsPage : public QWidget {
    Q_OBJECT
public:
    // pluginsFolder: empty means ApplicationPath() + "Plugins".
    TDspPluginsPage(TSoundChain& chain, QWidget* parent, QString pluginsFolder = {});

    QListWidget* pluginList() const { return m_list; }
    QListWidget* moduleList() const { return m_modules; }
    QLabel* countLabel() const { return m_count; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* versionLabel() const { return m_version; }

    void FillList();
    void ShowInfo();
    // The user picked a row (ignored when it is the row chosen last). A
    // library not tried yet is tried on a worker first (the helper may take
    // seconds): the page shows it is checking and loads it when the answer
    // comes, unless another row was chosen meanwhile.
    void ChoosePlugin();
    // A library is being tried before it is loaded.
    bool checking() const { return !m_checkingPath.isEmpty(); }
    QProgressBar* checkProgress() const { return m_progress; }
    void ChooseModule();
    void OpenConfiguration();
    // Start-up: the rows saved as "DspSelection" / "DspModuleSelection".
    void RestoreSelection(int pluginRow, int moduleRow);
    // A page made after the choice was put in force (RestoreDspChoice): the
    // same rows, shown without loading anything again.
    void ShowSelection(int pluginRow, int moduleRow);
    int pluginSelection() const;
    int moduleSelection() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void retranslate();
    void LoadChosen(const QString& path);

    TSoundChain& m_chain;
    QString m_folder;
    QLabel* m_count;
    QListWidget* m_list;
    QLabel* m_versionCaption;
    QLabel* m_version;
    QLabel* m_nameCaption;
    QLabel* m_name;
    QLabel* m_modulesCaption;
    QListWidget* m_modules;
    QPushButton* m_config;
    QProgressBar* m_progress;
    int m_restoreModule = -1; // the saved module, until its library is loaded
    QString m_checkingPath;   // tried on the worker, to be loaded when it answers
    int m_lastChosen = 0;
    bool m_busy = false;
};

} // namespace ks
