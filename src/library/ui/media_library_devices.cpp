// The library window's side of removable drives: frames in the "Devices"
// band and the offer to add a new device's content.
#include "app/messages.h"
#include "library/devices/device_marker.h"
#include "library/devices/usb_detector.h"
#include "library/library.h"
#include "library/ui/library_bands.h"
#include "library/ui/media_library_window.h"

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
        m_library->AddFolderToLibrary(root);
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
        m_library->AddFolderToLibrary(root);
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
