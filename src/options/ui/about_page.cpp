/*
 * Builds the About page: a wrapped label with the version, and a display widget that
 * TSpectrumAbout draws into. While running, the page's timer calls update on the display every 33
 * ms. Each paint asks the channel source for its state and draws either spectrum bars or the
 * caption, counting frames of each kind.
 */
#include "options/ui/about_page.h"

#include "app/messages.h"
#include "app/ui/skin.h"
#include "options/ui/options_text.h"
#include "vis/block_source.h"
#include "vis/spectrum_about.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

TAboutDisplay::TAboutDisplay(std::function<ka::Handle()> currentChannel, QWidget* parent)
    : QWidget(parent), m_about(std::make_unique<TSpectrumAbout>(1, 1)),
      m_source(std::make_unique<TChannelBlockSource>(std::move(currentChannel))) {
    setObjectName(QStringLiteral("PaintFrameAbout"));
    setMinimumHeight(90);
    // Qt does not erase the area before paintEvent, which leaves filling the widget to
    // TSpectrumAbout.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TAboutDisplay::~TAboutDisplay() = default;

void TAboutDisplay::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_about->Resize(width(), height());
}

void TAboutDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The colour is read from the current skin on every paint, so a skin change shows on the next
    // frame; it is black when the skin has no "Display" colour.
    const QColor bg = TSkin::Current().Colour(QStringLiteral("Display"), Qt::black);
    m_about->SetBackgroundColor(MakeColorRef(bg.red(), bg.green(), bg.blue()));
    const uint32_t state = m_source->State();
    if (state == ka::ACTIVE_PLAYING || state == ka::ACTIVE_PAUSED) {
        TSpectrumBlock fft;
        m_source->FetchSpectrum(fft);
        m_about->Draw(&p, fft, 0, 0);
        ++m_barFrames;
    } else {
        const QString caption = Msg("SApplicationName");
        m_about->DrawCaption(&p, caption, height() / 2 + 14, width() / 2, 28);
        ++m_captionFrames;
    }
}

void TAboutDisplay::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_about->DrawMark(e->position().toPoint());
        // Schedules a repaint so the mark shows even while the timer is stopped.
        update();
    }
}

TAboutPage::TAboutPage(std::function<ka::Handle()> currentChannel, QWidget* parent)
    : QWidget(parent), m_text(new QLabel(this)),
      m_display(new TAboutDisplay(std::move(currentChannel), this)) {
    setObjectName(QStringLiteral("AboutPage"));
    m_text->setObjectName(QStringLiteral("lblAbout"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(m_text);
    box->addWidget(m_display, 1);
    m_timer.setInterval(33);
    m_timer.setTimerType(Qt::PreciseTimer);
    // qOverload picks the no-argument update, since QWidget::update is overloaded.
    connect(&m_timer, &QTimer::timeout, m_display, qOverload<>(&QWidget::update));
    Retranslate();
}

void TAboutPage::Retranslate() {
    const QString version =
        QStringLiteral("%1.%2").arg(KESTRUNE_VERSION_MAJOR).arg(KESTRUNE_VERSION_MINOR);
    m_text->setText(Msg("SFullApplicationName") + QStringLiteral(" ") + version +
                    QStringLiteral("\n") +
                    OptText("lblAboutText", "A media player for the desktop."));
}

void TAboutPage::SetRunning(bool on) {
    if (on)
        m_timer.start();
    else
        m_timer.stop();
}
