// The library window's side of removable drives: frames in the "Devices"
// band and the offer to add a new device's content.
#include "app/messages.h"
#include "library/devices/audio_cd.h"
#include "library/devices/device_marker.h"
#include "library/devices/usb_detector.h"
#include "library/library.h"
#include "library/ui/library_bands.h"
#include "library/ui/media_library_window.h"
#include "playlist/ui/adding_box.h"

#include <QStorageInfo>
#include <QThread>
#include <QToolButton>

#include <QMessageBox>

namespace {

// A non-modal question: start-up, the close and the hand-off never wait on it.
QObject* OpenQuestion(QWidget* parent, const QString& text, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, Msg("SApplicationName"), text,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QMessageBox::finished, box,
                     [answer](int result) { answer(result == QMessageBox::Yes); });
    box->open();
    return box;
}

} // namespace

void TMediaLibrary::ScanDrives() {
    if (m_detector)
        return; // one detector for the program
    m_detector = new TUSBDetector(this);
    connect(m_detector, &TUSBDetector::volumeArrived, this, &TMediaLibrary::VolumeArrived);
    connect(m_detector, &TUSBDetector::volumeRemoved, this, &TMediaLibrary::VolumeRemoved);
    // Drives present at start-up get their frame without a question.
    for (const TVolume& v : m_detector->Start())
        m_bands->AddDeviceFrame(v.root);
}

void TMediaLibrary::VolumeArrived(const TVolume& volume) {
    const QString root = volume.root;
    m_bands->AddDeviceFrame(root);
    TDeviceMarker marker = ReadDeviceMarker(root);
    switch (ArrivalAction(marker)) {
    case TArrivalAction::AddContent:
        m_library->AddFolderCommand(root);
        break;
    case TArrivalAction::Ask:
        OfferDeviceContent(root);
        return;
    case TArrivalAction::Nothing:
        break;
    }
    marker.HasBeenConnected = true;
    WriteDeviceMarker(root, marker); // a read-only device simply keeps asking nothing new
}

void TMediaLibrary::OfferDeviceContent(const QString& root) {
    if (m_openQuestions.value(root))
        return;
    // Asked once: whatever the answer (or none), the device counts as seen.
    WriteDeviceMarker(root, TDeviceMarker{true, false});
    auto answer = [this, root](bool yes) {
        m_openQuestions.remove(root);
        if (!yes)
            return;
        WriteDeviceMarker(root, TDeviceMarker{true, true});
        m_library->AddFolderCommand(root);
    };
    const QString text = MsgF("SAddContentOfDeviceToLibrary", root);
    if (AskYesNo) {
        AskYesNo(text, answer);
        return;
    }
    m_openQuestions.insert(root, OpenQuestion(this, text, answer));
}

void TMediaLibrary::VolumeRemoved(const QString& root) {
    // A question about a device that is gone has no answer worth acting on.
    if (QPointer<QObject> box = m_openQuestions.take(root))
        box->deleteLater();
    m_bands->RemoveDeviceFrame(root);
}

void TMediaLibrary::CDBandClicked(TLibraryBand* band) {
    if (OnCDBandChosen)
        OnCDBandChosen(band->DriveRoot());
    ReadAudioCD(band);
}

void TMediaLibrary::ReadAudioCD(TLibraryBand* band) {
    if (m_cdReader || m_library->LibraryBusy())
        return; // one disc at a time
    const QString root = band->DriveRoot();
    m_progressBox->SetStopVisible(false);
    m_progressBox->ShowFor(Msg("SAddingFiles"), root);
    // A drive can take seconds to spin up: the table is read off the GUI thread.
    auto table = std::make_shared<TAudioCdTable>();
    m_cdReader = QThread::create([table, root] { *table = ReadAudioCdTable(root); });
    m_cdReader->setParent(this); // freed with the window, which waits for it first
    QPointer<TLibraryBand> guard(band);
    connect(m_cdReader, &QThread::finished, this, [this, table, root, guard] {
        m_cdReader->deleteLater();
        m_cdReader = nullptr;
        m_progressBox->hide();
        m_progressBox->SetStopVisible(true);
        if (m_closed)
            return;
        if (table->tracks < 0) {
            // No audio disc: a data disc is read as a folder where it is mounted.
            for (const QStorageInfo& vol : QStorageInfo::mountedVolumes())
                if (QString::fromLocal8Bit(vol.device()) == root) {
                    m_library->AddFolderCommand(vol.rootPath());
                    break;
                }
            Q_EMIT audioCdRead(root);
            return;
        }
        const TAudioCdListing listing = ListAudioCd(*table);
        if (guard)
            guard->HeaderButton()->setText(listing.captionBase + QStringLiteral(" (") + root +
                                           u')');
        m_library->BeginBulkChange();
        AddAudioCdEntries(*m_library, root, listing);
        m_library->EndBulkChange();
        Q_EMIT audioCdRead(root);
    });
    m_cdReader->start();
}

void TMediaLibrary::WaitForCdReader() {
    if (m_cdReader)
        m_cdReader->wait();
}
