// A slider of the sound controls: arrow keys follow the visual direction,
// and a decoration in the skin's accent colour is painted over the track
// (balance wedges, a rising volume wedge, or a mark at the reference value).
#pragma once

#include <QSlider>

class TSoundSlider : public QSlider {
    Q_OBJECT
public:
    enum Decoration { BalanceWedges, VolumeWedge, ReferenceMark };

    TSoundSlider(Qt::Orientation orientation, Decoration decoration, const QString& objectName,
                 QWidget* parent = nullptr);
    // Where the mark sits (ReferenceMark only).
    void setReference(int value);
    int reference() const { return m_reference; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    double Fraction(int value) const;
    Decoration m_decoration;
    int m_reference = 0;
};
