/*
 * Applies a saved visualisation kind, plug-in row and module to a TVisPluginState. Each value
 * outside its range is replaced by a fallback.
 */
#include "options/saved_vis_choice.h"

#include "vis/vis_plugins.h"

void RestoreVisChoice(TVisPluginState& state, int kind, int plugin, int module) {
    if (kind < 0 || kind >= kVisKindCount)
        kind = kVisNone;
    state.kind = kind;
    state.plugins.clear();
    if (kind != kVisNone && VisKindAvailable(kind))
        state.plugins = FindVisPlugins(kind, state.folder);
    if (plugin < 0 || plugin >= state.plugins.size())
        plugin = 0;
    // With no plug-ins found, state.plugin keeps its old value, and an invalid row falls back to
    // 0.
    if (plugin < state.plugins.size()) {
        state.plugin = plugin;
        if (!state.plugins[plugin].modules.isEmpty())
            state.module = 0;
    }
    const TVisPlugin* p = state.SelectedPlugin();
    if (p && module >= 0 && module < p->modules.size())
        state.module = module;
}
