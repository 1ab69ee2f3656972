// The floating transport panel of full screen (Controllers): position gauge
// and the Previous, Stop, Play, Pause and Next buttons.
#pragma once

#include "vis/ui/visualizer_hooks.h"

#include <QFrame>

class QPushButton;
class TVisGauge;

class TVisTransportPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    TVisTransportPanel(const TVisualizerHooks& hooks, QWidget* parent);

    TVisGauge* gauge() const { return m_gauge; }
    QPushButton* button(const QString& objectName) const;
    void Retranslate();

private:
    TVisGauge* m_gauge;
};
