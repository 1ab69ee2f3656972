// Texts of the mini window.
#pragma once

#include <QString>

// The main window's time text as the mini progress bar shows it: the opening
// paragraph tag (right-aligned while playing, centred in the design text
// shown before the first track) and "</p>" taken out, any letter case.
QString MiniProgressText(const QString& timeHtml);
