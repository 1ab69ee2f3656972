// The "Appearance" page: skin, hue and saturation of the skin, and the
// colours and drawing mode of the visualisations.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;

// A button that shows a colour and picks another one (non-modal dialog).
class TColourButton : public QPushButton {
    Q_OBJECT
public:
    TColourButton(const char* objectName, QWidget* parent);
    // 0x00BBGGRR, as config.ini keeps colours.
    uint32_t colorRef() const;
    void setColorRef(uint32_t bgr);
Q_SIGNALS:
    void colourChosen(uint32_t bgr);

private:
    void Pick();
    QColor m_colour;
};

class TAppearancePage : public QWidget {
    Q_OBJECT
public:
    explicit TAppearancePage(QWidget* parent = nullptr);
    void Retranslate();
    // The saturation slider snaps -9..9 to 0.
    static int SnapSaturation(int value);
    // 0 Line, 1 Fill, 2 Dot.
    int drawStyle() const;
    void setDrawStyle(int style);

    QComboBox* skin;
    QSlider* hue;
    QSlider* saturation;
    TColourButton* spectrumBars;
    TColourButton* spectrumTops;
    TColourButton* circle;
    TColourButton* oscilloscope;
    QRadioButton* line;
    QRadioButton* fill;
    QRadioButton* dot;

Q_SIGNALS:
    void drawStyleChosen(int style);

private:
    QLabel* m_skinLabel;
    QLabel* m_hueLabel;
    QLabel* m_saturationLabel;
    QGroupBox* m_skinGroup;
    QGroupBox* m_visGroup;
    QLabel* m_colourLabels[4];
};
