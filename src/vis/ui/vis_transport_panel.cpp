/*
 * Builds the visualizer's transport strip: a seek gauge above a centred row of previous, stop,
 * play, pause and next buttons. Each button calls its hook on click, and the gauge's mouse
 * callbacks are the seek hooks. The gauge starts disabled. Buttons are found again by object name
 * to set their tooltips in the current language.
 */
#include "vis/ui/vis_transport_panel.h"

#include "app/language.h"
#include "vis/ui/vis_gauge.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TVisTransportPanel::TVisTransportPanel(const TVisualizerHooks& hooks, QWidget* parent)
    : QFrame(parent), m_gauge(new TVisGauge(this)) {
    setObjectName(QStringLiteral("Controllers"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFixedHeight(kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(3);
    column->addWidget(m_gauge);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addStretch();
    // The click lambda copies the hook, because hooks is only a reference held during the
    // constructor; an empty hook makes the click do nothing.
    auto add = [&](const char* name, const QString& glyph, const std::function<void()>& action) {
        auto* b = new QPushButton(glyph, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("role", QStringLiteral("transport"));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [action] {
            if (action)
                action();
        });
        row->addWidget(b);
    };
    add("btnPrevious", QString::fromUtf8("|\u25C0"), hooks.previous);
    add("btnStop", QString::fromUtf8("\u25A0"), hooks.stop);
    add("btnPlay", QString::fromUtf8("\u25B6"), hooks.play);
    add("btnPause", QStringLiteral("||"), hooks.pause);
    add("btnNext", QString::fromUtf8("\u25B6|"), hooks.next);
    row->addStretch();
    column->addLayout(row);
    m_gauge->onPress = hooks.seekPress;
    m_gauge->onMove = hooks.seekMove;
    m_gauge->onRelease = hooks.seekRelease;
    // Stays disabled until other code enables it; until then the seek hooks never run.
    m_gauge->setEnabled(false);
    Retranslate();
}

QPushButton* TVisTransportPanel::button(const QString& objectName) const {
    // Returns null when no child has that name.
    return findChild<QPushButton*>(objectName);
}

void TVisTransportPanel::Retranslate() {
    const QString section = QStringLiteral("Visualizer");
    const std::pair<const char*, const char*> hints[] = {{"btnPrevious", "Previous"},
                                                         {"btnStop", "Stop"},
                                                         {"btnPlay", "Play"},
                                                         {"btnPause", "Pause"},
                                                         {"btnNext", "Next"}};
    // Each tooltip is looked up under Visualizer by the button's object name, with the English
    // word as the fallback text.
    for (const auto& [name, text] : hints)
        button(QString::fromLatin1(name))
            ->setToolTip(LangText(section, QString::fromLatin1(name), QString::fromLatin1(text)));
}
