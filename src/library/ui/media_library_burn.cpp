// The library window's side of burning: recorders, the destination chosen
// with a CD band, the progress box and the end of a burn.
#include "app/common_proc.h"
#include "app/language.h"
#include "app/messages.h"
#include "library/burn/cd_burner.h"
#include "library/library.h"
#include "library/ui/burn_box.h"
#include "library/ui/library_bands.h"
#include "library/ui/library_list_view.h"
#include "library/ui/media_library_window.h"

#include <QAction>
#include <QThread>

#include <utility>

void TMediaLibrary::SetUpBurning(QWidget* libraryTab) {
    m_burner = new TCdBurner(this);
    m_burnBox = new TBurnBox(libraryTab);
    connect(m_burner, &TCdBurner::progress, m_burnBox, &TBurnBox::SetProgress);
    connect(m_burner, &TCdBurner::finished, this, &TMediaLibrary::BurnEnded);
    connect(m_burnBox, &TBurnBox::stopClicked, this, [this] {
        m_burner->Cancel();
        m_burnBox->hide();
        m_view->show();
        m_library->StopScan();
    });
    // Clicking a CD band makes its drive the destination; before the
    // recorders are known, once the scan has found them.
    OnCDBandChosen = [this](const QString& root) {
        if (m_recorders.isEmpty()) {
            m_chosenCdRoot = root;
            ScanRecorders();
            return;
        }
        ChooseRecorderFor(root);
    };
}

void TMediaLibrary::ChooseRecorderFor(const QString& root) {
    if (m_recorders.contains(root)) {
        m_burner->SetActiveRecorder(root);
        return;
    }
    const int index = CDDriveIndex(root);
    if (index >= 0 && index < m_recorders.size())
        m_burner->SetActiveRecorder(m_recorders[index]);
}

void TMediaLibrary::ScanRecorders() {
    if (m_recorderScan || !m_recorders.isEmpty())
        return;
    // libburn keeps some 1 MB (its drive table, two libraries) once it has
    // scanned: that waits until the list is needed.
    // libburn's drive scan opens every drive: not on the GUI thread.
    auto found = std::make_shared<QStringList>();
    m_recorderScan = QThread::create([found] { *found = TCdBurner::ScanRecorders(); });
    // Owned by the window, which waits for it when it closes: a scan whose
    // end was not delivered yet is freed with the window.
    m_recorderScan->setParent(this);
    connect(m_recorderScan, &QThread::finished, this, [this, found] {
        m_recorderScan->deleteLater();
        m_recorderScan = nullptr;
        if (!found->isEmpty() && m_recorders.isEmpty())
            SetRecorders(*found);
        if (!m_recorders.isEmpty() && !m_chosenCdRoot.isEmpty())
            ChooseRecorderFor(std::exchange(m_chosenCdRoot, QString()));
    });
    m_recorderScan->start();
}

void TMediaLibrary::SetRecorders(const QStringList& addresses) {
    m_recorders = addresses;
    m_burnAction->setEnabled(!addresses.isEmpty());
    m_burnAction->setToolTip(
        addresses.isEmpty() ? SectionText("MediaLib", "No CD recorder was found.") : QString());
}

bool TMediaLibrary::Burning() const {
    return m_burner && m_burner->Burning();
}

void TMediaLibrary::BurnLibrary() {
    auto tell = [this](const QString& text) {
        if (ShowMessage)
            ShowMessage(text);
    };
    if (Burning())
        return;
    QStringList files;
    for (const auto& e : m_library->AllEntries())
        files << e->fileName();
    if (files.isEmpty())
        return tell(Msg("SAddItemsToBurn"));
    if (m_burner->ActiveRecorder().isEmpty())
        return tell(Msg("SSelectDestinationRecorder"));
    QString error;
    if (!m_burner->Start(files, &error))
        return tell(error);
    m_burnBox->ShowFor(Msg("SBurningCD"));
    m_view->hide();
}

void TMediaLibrary::BurnEnded(bool ok, const QString& message) {
    m_burnBox->hide();
    m_view->show();
    if (ok) {
        if (ShowMessage)
            ShowMessage(Msg("SBurnComplete"));
    } else if (!message.isEmpty() && ShowMessage) {
        ShowMessage(message);
    }
}
