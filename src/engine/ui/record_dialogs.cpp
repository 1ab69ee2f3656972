/*
 * Builds and runs two modal dialogs for a recording, each returning the user's answer or nothing
 * when cancelled. The save dialog makes sure the target folder exists, offers one name filter per
 * output format, keeps the default suffix in step with the selected filter and reports that filter
 * as a one-based index. The codec dialog lists the WAV codecs the audio library reports and
 * returns the chosen codec's name.
 */
#include "engine/ui/record_dialogs.h"

#include "app/messages.h"
#include "audio/kaudio.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {
// kFilters and kSuffixes are parallel arrays: entry i of one belongs to entry i of the other, so a
// new format goes into both at the same place. The two WAV filters share a suffix.
const char* const kFilters[] = {"PCM(*.wav)", "RIFF(*.wav)", "MP3(*.mp3)", "OGG(*.ogg)"};
const char* const kSuffixes[] = {"wav", "wav", "mp3", "ogg"};
} // namespace

std::optional<TRecorder::TChoice> ShowRecordSaveDialog(QWidget* parent, const QString& folder) {
    QString start = folder;
    // mkpath also succeeds when the folder already exists, so the warning appears only when
    // creating it fails.
    if (!QDir().mkpath(folder)) {
        QMessageBox::warning(parent, Msg("SApplicationName"),
                             MsgF("SCantCreateFolder", QDir::toNativeSeparators(folder)));
        start = QDir::homePath();
    }
    QFileDialog dialog(parent, QStringLiteral("Save Recorded"), start);
    dialog.setObjectName(QStringLiteral("RecordSaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const char* f : kFilters)
        filters << QString::fromLatin1(f);
    dialog.setNameFilters(filters);
    // The default suffix starts as wav, matching the first filter, which is the one selected when
    // the dialog opens.
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.selectFile(QStringLiteral("rec001"));
    // A name typed without an extension gets the chosen filter's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, filters](const QString& f) {
                         // The filter's index in the list picks its suffix from kSuffixes. A
                         // filter text not in the list gives -1 and leaves the suffix as it was.
                         const qsizetype i = filters.indexOf(f);
                         if (i >= 0)
                             dialog.setDefaultSuffix(QString::fromLatin1(kSuffixes[i]));
                     });
    // Cancelling, or accepting with no file selected, gives no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    TRecorder::TChoice choice;
    choice.fileName = dialog.selectedFiles().first();
    // indexOf is zero-based, so adding 1 makes PCM 1, RIFF 2, MP3 3 and OGG 4. A filter that is
    // not found gives -1 + 1 = 0, which falls back to TRecorder::Riff.
    choice.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.filterIndex < 1)
        choice.filterIndex = TRecorder::Riff;
    return choice;
}

std::optional<std::string> ShowCodecDialog(QWidget* parent) {
    const std::vector<ka::WavCodec> codecs = ka::EncodeGetWavCodecs();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CodecDialog"));
    dialog.setWindowTitle(QStringLiteral("Sound Selection"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstCodecs"));
    for (const ka::WavCodec& c : codecs) {
        auto* item = new QListWidgetItem(QString::fromStdString(c.description), list);
        // The list shows the description, but the codec's name is kept under Qt::UserRole, and
        // that name is what the dialog returns.
        item->setData(Qt::UserRole, QString::fromStdString(c.name));
        // When pcm_s16le is not offered, no item is current, so accepting returns nothing unless
        // the user picks a codec first.
        if (c.name == "pcm_s16le")
            list->setCurrentItem(item);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double-click accepts the dialog just as OK does.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return std::nullopt;
    return list->currentItem()->data(Qt::UserRole).toString().toStdString();
}
