// The Visualizer page of the options window: plug-in kind ("Type"), the
// plug-in list, the module grid, the description and the Configuration
// button. It shares the plug-in choice with the visualizer window.
#pragma once

#include "vis/vis_plugins.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class TVisualizerOptionsPage : public QWidget {
    Q_OBJECT
public:
    // folder: the plug-in folder ("VisPlugins/" under the program's folder);
    // start: the visualizer's StartVisualisation; channelExists: whether the
    // engine has a current channel.
    TVisualizerOptionsPage(TVisPluginState& state, QString folder, std::function<void()> start,
                           std::function<bool()> channelExists, QWidget* parent = nullptr);

    // The choice in force ("VisType", "PlgSelect", "ModSelect"), brought into
    // range and shown: the kind, the plug-in and the module. It starts
    // nothing: the choice was put in force at start-up, and a page made on
    // the window's first show must not restart what runs.
    void ShowChoice(int kind, int plugin, int module);
    // Set while the options window is being shown: list refreshes then only
    // select, they do not start anything.
    void SetShowing(bool showing) { m_showing = showing; }
    // Refreshes the plug-in list for the current kind (the window is shown).
    void RefreshPluginList() { FillPluginList(); }

    int kind() const { return m_state.kind; }
    int pluginRow() const { return m_state.plugin; }
    int moduleRow() const { return m_state.module; }
    QComboBox* typeList() const { return m_type; }
    QListWidget* pluginList() const { return m_pluginList; }
    QListWidget* moduleGrid() const { return m_modules; }
    QLabel* description() const { return m_description; }
    QPushButton* configButton() const { return m_config; }

    void ChooseKind(int kind);
    void ClickPlugin(int row);
    void ClickModule(int row);
    void RetranslateUi();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillPluginList();
    void SelectPlugin(int row);
    void ClearModules();

    TVisPluginState& m_state;
    std::function<void()> m_start;
    std::function<bool()> m_channelExists;
    QComboBox* m_type;
    QLabel* m_typeLabel = nullptr;
    QListWidget* m_pluginList;
    QListWidget* m_modules;
    QLabel* m_description;
    QPushButton* m_config;
    bool m_showing = false;
    bool m_filling = false;
};
