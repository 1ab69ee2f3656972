/*
 * Builds a hidden, fixed-size 300 by 120 panel with a caption, a folder line, a busy bar and a
 * Stop button whose click is passed on as stopClicked. ShowFor fills the caption and the folder,
 * centres the box on its parent and raises it. SetFolder can then be called as often as the scan
 * reports a folder, and CenterOverParent again whenever the parent is resized.
 */
#include "playlist/ui/adding_box.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TAddingBox::TAddingBox(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("Caption"));
    m_folder = new QLabel(QStringLiteral("---"), this);
    auto* bar = new QProgressBar(this);
    // A range of 0..0 makes the bar run a busy animation instead of showing a percentage.
    bar->setRange(0, 0); // endless
    bar->setTextVisible(false);
    m_stop = new QPushButton(QStringLiteral("&Stop"), this);
    m_stop->setObjectName(QStringLiteral("btnStopAdding"));
    layout->addWidget(m_caption);
    layout->addWidget(m_folder);
    layout->addWidget(bar);
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);
    connect(m_stop, &QPushButton::clicked, this, &TAddingBox::stopClicked);
    setFixedSize(300, 120);
    hide();
}

void TAddingBox::ShowFor(const QString& caption, const QString& folder) {
    m_caption->setText(caption);
    SetFolder(folder);
    CenterOverParent();
    show();
    raise();
}

void TAddingBox::SetFolder(const QString& folder) {
    // The same folder reported again skips the elide work; the full name, not the elided text, is
    // what gets compared.
    if (folder == m_fullFolder)
        return;
    m_fullFolder = folder;
    // Elided in the middle, so both the start of a long path and its last folder stay visible. The
    // width is the box's width less 24, i.e. 276 of the fixed 300 pixels.
    m_folder->setText(m_folder->fontMetrics().elidedText(folder, Qt::ElideMiddle, width() - 24));
}

void TAddingBox::SetStopVisible(bool visible) {
    m_stop->setVisible(visible);
}

void TAddingBox::CenterOverParent() {
    // With a parent smaller than the box the offsets go negative, and the box overhangs equally on
    // both sides.
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
}
