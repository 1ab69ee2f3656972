// The saved visualisation choice ("VisType", "PlgSelect", "ModSelect") put in
// force at start-up, before (and without) the options window's page: the
// kind, its plug-ins found in the state's folder, the plug-in row and module.
#pragma once

struct TVisPluginState;

void RestoreVisChoice(TVisPluginState& state, int kind, int plugin, int module);
