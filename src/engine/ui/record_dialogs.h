// The recording's dialogs: the save dialog (title "Save Recorded", name
// "rec001", one filter per encoder) and the codec dialog of the PCM choice.
#pragma once

#include "engine/recorder.h"

#include <optional>
#include <string>

class QWidget;

// folder is created when missing; when it cannot be, a message says so and
// the dialog opens in the user's home folder.
std::optional<TRecorder::TChoice> ShowRecordSaveDialog(QWidget* parent, const QString& folder);
// The WAV codecs FFmpeg offers, the recording's own format (PCM 16-bit) preselected.
std::optional<std::string> ShowCodecDialog(QWidget* parent);
