// Makes another built-in skin the current one, as a skin change by the user
// does; false when there is no other.
#pragma once

#include "app/ui/skin.h"

#include <optional>

inline bool UseAnotherBuiltInSkin() {
    const QStringList skins = TSkin::BuiltInSkins();
    if (skins.size() < 2)
        return false;
    const QString other = skins[0] == TSkin::Current().name() ? skins[1] : skins[0];
    const std::optional<TSkin> skin = TSkin::Load(other, QString());
    if (!skin)
        return false;
    TSkin::SetCurrent(*skin);
    return true;
}
