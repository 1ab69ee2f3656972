// The curve display of the equalizer window.
#pragma once

#include <QFrame>

namespace ks {

class TEqualizer;

class TEqGraph : public QFrame {
    Q_OBJECT
public:
    TEqGraph(const TEqualizer& eq, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const TEqualizer& m_eq;
};

} // namespace ks
