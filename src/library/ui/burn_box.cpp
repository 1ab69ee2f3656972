/*
 * A fixed 320×120 panel that stays hidden until ShowFor, which resets the caption, file and bar,
 * centres the box on its parent and raises it above its siblings. SetProgress then updates the
 * file and the percentage, and the Stop button is forwarded as stopClicked.
 */
#include "library/ui/burn_box.h"
#include "app/language.h"
#include "app/ui/lang_labels.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TBurnBox::TBurnBox(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("BurnBox"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setFixedSize(320, 120);
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("BurnFile"));
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_stop = LangEnglish(new QPushButton(this), "MediaLib", "&Stop");
    layout->addWidget(m_caption);
    layout->addWidget(m_file);
    layout->addWidget(m_bar);
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);
    connect(m_stop, &QPushButton::clicked, this, &TBurnBox::stopClicked);
    hide();
}

void TBurnBox::ShowFor(const QString& caption) {
    m_caption->setText(caption);
    m_file->clear();
    m_bar->setValue(0);
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
    show();
    raise();
}

void TBurnBox::SetProgress(const QString& file, int percent) {
    // Only the file name is shown, elided in the middle to the box width less 24 pixels (296 for
    // the fixed 320); the tooltip keeps the full path.
    m_file->setText(m_file->fontMetrics().elidedText(QFileInfo(file).fileName(), Qt::ElideMiddle,
                                                     width() - 24));
    m_file->setToolTip(file);
    m_bar->setValue(percent);
}
