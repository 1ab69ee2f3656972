// A vertical peak meter (0..32768) in the skin's accent colours.
#pragma once

#include <QWidget>

namespace ks {

class TLevelBar : public QWidget {
    Q_OBJECT
public:
    explicit TLevelBar(QWidget* parent);
    void setLevel(int level);
    int level() const { return m_level; }
    QSize sizeHint() const override { return {6, 60}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // Rows of the bar the level fills: a level that fills as many rows as
    // the last one changes no pixel and is not repainted.
    int filledRows(int level) const;

    int m_level = 0;
};

} // namespace ks
