/*
 * Builds the library's left column as a scroll area of stacked bands, each a header button over a
 * content widget that is shown only while expanded. The panel creates the four fixed bands, then
 * one CD band per drive, and keeps a closing stretch last in its layout so the bands stay at the
 * top. The Add and Remove methods of the list bands insert items before each band's own stretch
 * and recompute the band's open height from the item count with ListBandHeight, so the content
 * area's fixed height follows the number of items.
 */
#include "library/ui/library_bands.h"
#include "app/language.h"

#include "app/common_proc.h"
#include "app/media_catalogue.h"
#include "app/messages.h"
#include "app/ui/lang_labels.h"
#include "library/online/ui/online_services_btn.h"
#include "library/ui/device_drive_frame.h"
#include "library/ui/playlist_btn.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
constexpr int HeaderHeight = 28;
constexpr int ButtonStep = 38;
// Open height of a list band: 70 plus 38 per item, so three playlists give 184 and a content area
// of 184 - 28 = 156.
int ListBandHeight(int count) {
    return 70 + ButtonStep * count;
}
} // namespace

TLibraryBand::TLibraryBand(const QString& objectName, const QString& caption, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setText(caption);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::RightArrow);
    m_header->setFixedHeight(HeaderHeight);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setAutoRaise(true);
    layout->addWidget(m_header);
    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(2, 2, 2, 2);
    m_contentLayout->setSpacing(2);
    m_content->hide();
    layout->addWidget(m_content);
    // Toggles before emitting headerClicked; on a band that cannot open, the toggle does nothing
    // but the signal still fires.
    connect(m_header, &QToolButton::clicked, this, [this] {
        SetExpanded(!m_expanded);
        Q_EMIT headerClicked();
    });
}

void TLibraryBand::SetExpanded(bool on) {
    // A band that is not collapsible can never open; this is also what lets SetExpanded(false),
    // called from SetCollapsible, close a band that is open.
    on = on && m_collapsible;
    if (on == m_expanded)
        return;
    m_expanded = on;
    m_header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(on);
    // Content height is the band height minus the header, floored at 0, so a band sized to
    // HeaderHeight has an empty content area.
    m_content->setFixedHeight(qMax(0, m_expandedHeight - HeaderHeight));
    Q_EMIT expandedChanged(on);
}

void TLibraryBand::SetExpandedHeight(int height) {
    m_expandedHeight = height;
    // Also applied while the band is collapsed, so the height is already right when it opens.
    m_content->setFixedHeight(qMax(0, height - HeaderHeight));
}

void TLibraryBand::SetCollapsible(bool on) {
    m_collapsible = on;
    // The arrow shows the state: right when closed and able to open, no arrow when the band can
    // never open.
    m_header->setArrowType(on ? Qt::RightArrow : Qt::NoArrow);
    if (!on)
        SetExpanded(false);
}

TLibraryBandPanel::TLibraryBandPanel(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ScrollPanel"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMaximumWidth(250);
    setMinimumWidth(110);
    auto* inner = new QWidget(this);
    m_layout = new QVBoxLayout(inner);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);

    m_local = new TLibraryBand(QStringLiteral("LocalMediaPanelBand"),
                               SectionText("MediaLib", "Local media"), inner);
    m_local->SetExpandedHeight(200);
    // The file tree is built on the first opening of the local band and kept afterwards.
    connect(m_local, &TLibraryBand::expandedChanged, this, [this](bool on) {
        if (on && !m_shellTree)
            CreateShellTree();
    });
    m_online = new TLibraryBand(QStringLiteral("OnlineServicesPanelband"),
                                SectionText("MediaLib", "Online services"), inner);
    m_online->SetExpandedHeight(ListBandHeight(0));
    m_online->ContentLayout()->addStretch(1);
    m_playlists = new TLibraryBand(QStringLiteral("PlaylistPanelBand"),
                                   SectionText("MediaLib", "Playlists"), inner);
    m_playlists->SetExpandedHeight(ListBandHeight(0));
    m_playlists->ContentLayout()->addStretch(1);
    m_devices = new TLibraryBand(QStringLiteral("DevicesPanelBand"),
                                 SectionText("MediaLib", "Devices"), inner);
    m_devices->SetExpandedHeight(ListBandHeight(0));
    m_devices->ContentLayout()->addStretch(1);
    // Same order as the loop below, so each header gets the caption of its own band.
    const char* captions[] = {"Local media", "Online services", "Playlists", "Devices"};
    int band = 0;
    for (TLibraryBand* b : {m_local, m_online, m_playlists, m_devices}) {
        LangEnglish(b->HeaderButton(), "MediaLib", captions[band++]);
        m_layout->addWidget(b);
    }
    // The closing stretch stays last; CD bands are inserted before it.
    m_layout->addStretch(1);
    setWidget(inner);
    // Stops at the first index for which CDDeviceOf gives an empty string.
    for (int i = 0; !CDDeviceOf(i).isEmpty(); ++i)
        AddCDDriveBand(CDDeviceOf(i));
}

TLibraryBand* TLibraryBandPanel::AddCDDriveBand(const QString& root) {
    // The caption is rebuilt from Msg each time it is called, so the language handler below can
    // renew the header text.
    const auto caption = [root] { return Msg("SCDRecorder") + QStringLiteral(" (") + root + u')'; };
    // Object names count up from the bands already added: CDBand0, CDBand1, and so on.
    auto* cd =
        new TLibraryBand(QStringLiteral("CDBand%1").arg(m_cdBands.size()), caption(), widget());
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, cd,
            [cd, caption] { cd->HeaderButton()->setText(caption()); });
    cd->SetDriveRoot(root);
    // Sized to the header alone and never collapsible, so a CD band is only its clickable header.
    cd->SetExpandedHeight(HeaderHeight);
    cd->SetCollapsible(false);
    LangEnglish(cd, "MediaLib",
                "Click to read the audio CD in this drive and choose it for burning.",
                TLangRole::ToolTip);
    m_layout->insertWidget(m_layout->count() - 1, cd); // before the closing stretch
    m_cdBands.append(cd);
    connect(cd, &TLibraryBand::headerClicked, this, [this, cd] {
        if (OnCDBandClicked)
            OnCDBandClicked(cd);
    });
    return cd;
}

TDeviceDrive* TLibraryBandPanel::AddDeviceFrame(const QString& root) {
    // A root that is already shown returns its existing frame, which keeps one frame per root.
    for (TDeviceDrive* f : m_deviceFrames)
        if (f->DriveRoot() == root)
            return f;
    auto* frame = new TDeviceDrive(m_devices->Content());
    frame->SetDriveRoot(root);
    // Frames stack at the top, above the band's closing stretch.
    m_devices->ContentLayout()->insertWidget(int(m_deviceFrames.size()), frame);
    m_deviceFrames.append(frame);
    m_devices->SetExpandedHeight(ListBandHeight(int(m_deviceFrames.size())));
    return frame;
}

void TLibraryBandPanel::RemoveDeviceFrame(const QString& root) {
    for (TDeviceDrive* f : m_deviceFrames) {
        if (f->DriveRoot() != root)
            continue;
        // Returns right after removing, so the loop never continues over the changed list.
        m_deviceFrames.removeOne(f);
        m_devices->SetExpandedHeight(ListBandHeight(int(m_deviceFrames.size())));
        delete f;
        return;
    }
}

void TLibraryBandPanel::CreateShellTree() {
    auto* model = new QFileSystemModel(this);
    QStringList filters;
    const QStringList& all = VextAll();
    // Starts at index 2, so the first two entries of VextAll produce no filter.
    for (qsizetype i = 2; i < all.size(); ++i)
        filters << QStringLiteral("*.") + all[i];
    model->setNameFilters(filters);
    // Files that match no filter are hidden rather than shown greyed out.
    model->setNameFilterDisables(false);
    model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    model->setRootPath(QDir::homePath());
    m_shellTree = new QTreeView(m_local->Content());
    m_shellTree->setObjectName(QStringLiteral("ShellTreeView"));
    m_shellTree->setModel(model);
    m_shellTree->setRootIndex(model->index(QDir::homePath()));
    // Only the name column stays; the size, type and date columns are hidden.
    for (int c = 1; c < model->columnCount(); ++c)
        m_shellTree->hideColumn(c);
    m_shellTree->header()->hide();
    m_shellTree->setIndentation(19);
    m_shellTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_shellTree->setDragEnabled(true);
    m_shellTree->setDragDropMode(QAbstractItemView::DragOnly);
    m_shellTree->setFrameShape(QFrame::NoFrame);
    QPalette pal = m_shellTree->palette();
    pal.setColor(QPalette::Base, QColor(0x1a, 0x1c, 0x1f)); // the band's dark background
    m_shellTree->setPalette(pal);
    connect(m_shellTree, &QTreeView::doubleClicked, this, [this, model](const QModelIndex& i) {
        // Only files go to the callback; double-clicking a folder is left to the tree's own expand
        // behaviour.
        if (OnShellTreeActivated && !model->isDir(i))
            OnShellTreeActivated(model->filePath(i));
    });
    m_local->ContentLayout()->addWidget(m_shellTree);
}

TOnlineServicesBtn* TLibraryBandPanel::AddOnlineServiceButton(const QString& address) {
    auto* button = new TOnlineServicesBtn(address, m_online->Content());
    button->setObjectName(MakeUniqueName(QStringLiteral("OnlineServicesBtn")));
    // Inserted at the current count, which is the index just before the band's stretch.
    m_online->ContentLayout()->insertWidget(int(m_services.size()), button);
    m_services << button;
    m_online->SetExpandedHeight(ListBandHeight(int(m_services.size())));
    return button;
}

void TLibraryBandPanel::RemoveOnlineServiceButton(TOnlineServicesBtn* button) {
    // A button not in the list is ignored, so removing it twice does nothing.
    if (!m_services.removeOne(button))
        return;
    m_online->SetExpandedHeight(ListBandHeight(int(m_services.size())));
    button->hide();
    button->deleteLater();
}

TPlaylistBtn* TLibraryBandPanel::AddPlaylistButton(const QString& name, const QString& path) {
    auto* button = new TPlaylistBtn(name, path, m_playlists->Content());
    button->setObjectName(MakeUniqueName(QStringLiteral("PlaylistBtn")));
    // Before the stretch that keeps the buttons at the top.
    m_playlists->ContentLayout()->insertWidget(int(m_buttons.size()), button);
    m_buttons << button;
    RefreshPlaylistBand();
    return button;
}

void TLibraryBandPanel::RemovePlaylistButton(TPlaylistBtn* button) {
    if (!m_buttons.removeOne(button))
        return;
    // Deletion is deferred to the event loop, while hiding takes the button out of view and out of
    // the layout's space at once.
    button->deleteLater();
    button->hide();
    RefreshPlaylistBand();
}

void TLibraryBandPanel::RefreshPlaylistBand() {
    // The playlist band's open height tracks its button count through ListBandHeight.
    m_playlists->SetExpandedHeight(ListBandHeight(int(m_buttons.size())));
}
