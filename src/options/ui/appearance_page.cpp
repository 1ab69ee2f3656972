/*
 * Builds the Appearance page and its colour buttons. TColourButton holds a QColor and converts it
 * to and from the 0x00BBGGRR integer the settings keep. It opens a colour dialog whose accepted
 * choice updates the button and emits colourChosen. TAppearancePage lays out a skin group (combo
 * box, hue slider with a gradient strip under it, saturation slider) and a visualisation group
 * (four colour buttons and three exclusive drawing-mode radios). Retranslate fills every visible
 * text.
 */
#include "options/ui/appearance_page.h"

#include "options/ui/audio_pages.h"
#include "options/ui/options_text.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// The strip under the hue slider: the colours the hue turns through.
class THueStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        // Seven stops at hues 0, 60, ..., 300 and 0 again (360 % 360), so the strip ends on the
        // colour it starts with.
        for (int i = 0; i <= 6; ++i)
            g.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 200, 230));
        p.fillRect(rect(), g);
    }
};
} // namespace

TColourButton::TColourButton(const char* objectName, QWidget* parent) : QPushButton(parent) {
    setObjectName(QString::fromLatin1(objectName));
    setFixedSize(48, 18);
    connect(this, &QPushButton::clicked, this, &TColourButton::Pick);
}

uint32_t TColourButton::colorRef() const {
    // Red goes in the low byte: pure red gives 0x0000FF and pure blue gives 0xFF0000.
    return uint32_t(m_colour.red()) | uint32_t(m_colour.green()) << 8 |
           uint32_t(m_colour.blue()) << 16;
}

void TColourButton::setColorRef(uint32_t bgr) {
    // Bits above 24 are masked off. Example: 0x123456 gives red 0x56, green 0x34 and blue 0x12.
    m_colour = QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    // The stylesheet paints the button face with the colour, so the button shows it without an
    // icon.
    setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray;").arg(m_colour.name()));
}

void TColourButton::Pick() {
    auto* dialog = new QColorDialog(m_colour, this);
    // The dialog is freed after it closes, so each click builds a fresh one, parented to the
    // button.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // colorSelected fires only when the user accepts, so cancelling leaves the colour unchanged.
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& c) {
        const uint32_t bgr =
            uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
        setColorRef(bgr);
        Q_EMIT colourChosen(bgr);
    });
    dialog->show();
}

TAppearancePage::TAppearancePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AppearancePage"));
    skin = new QComboBox(this);
    skin->setObjectName(QStringLiteral("cbSkin"));
    hue = new QSlider(Qt::Horizontal, this);
    hue->setObjectName(QStringLiteral("tbHue"));
    hue->setRange(0, 360);
    // Steps of 36 split 0..360 into ten.
    hue->setSingleStep(36);
    hue->setPageStep(36);
    saturation = new QSlider(Qt::Horizontal, this);
    saturation->setObjectName(QStringLiteral("tbSaturation"));
    saturation->setRange(-100, 100);
    // Steps of 10 split -100..100 into twenty.
    saturation->setSingleStep(10);
    saturation->setPageStep(10);
    UseArrowKeySteps(hue);
    UseArrowKeySteps(saturation);
    auto* strip = new THueStrip(this);
    strip->setFixedHeight(6);

    m_skinLabel = new QLabel(this);
    m_hueLabel = new QLabel(this);
    m_saturationLabel = new QLabel(this);
    m_skinGroup = new QGroupBox(this);
    auto* skinGrid = new QGridLayout(m_skinGroup);
    skinGrid->addWidget(m_skinLabel, 0, 0);
    skinGrid->addWidget(skin, 0, 1);
    skinGrid->addWidget(m_hueLabel, 1, 0);
    skinGrid->addWidget(hue, 1, 1);
    skinGrid->addWidget(strip, 2, 1);
    skinGrid->addWidget(m_saturationLabel, 3, 0);
    skinGrid->addWidget(saturation, 3, 1);

    spectrumBars = new TColourButton("SpectrumBarsColor", this);
    spectrumTops = new TColourButton("SpectrumTopsColor", this);
    circle = new TColourButton("CircleColor", this);
    oscilloscope = new TColourButton("OscilloscopeColor", this);
    line = new QRadioButton(this);
    line->setObjectName(QStringLiteral("VisualizationLineMode"));
    fill = new QRadioButton(this);
    fill->setObjectName(QStringLiteral("VisualizationBarMode"));
    dot = new QRadioButton(this);
    dot->setObjectName(QStringLiteral("VisualizationDotMode"));
    // The group makes the three radios exclusive and passes ids 0, 1 and 2 to drawStyleChosen, the
    // same numbering drawStyle returns.
    auto* modes = new QButtonGroup(this);
    modes->addButton(line, 0);
    modes->addButton(fill, 1);
    modes->addButton(dot, 2);
    // Line starts checked, matching the VisualizationLineMode default of true.
    line->setChecked(true);
    connect(modes, &QButtonGroup::idClicked, this, &TAppearancePage::drawStyleChosen);

    m_visGroup = new QGroupBox(this);
    auto* visGrid = new QGridLayout(m_visGroup);
    TColourButton* buttons[4] = {spectrumBars, spectrumTops, circle, oscilloscope};
    for (int i = 0; i < 4; ++i) {
        // The labels are created here and get their text in Retranslate.
        m_colourLabels[i] = new QLabel(this);
        visGrid->addWidget(m_colourLabels[i], i, 0);
        visGrid->addWidget(buttons[i], i, 1);
    }
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(line);
    modeRow->addWidget(fill);
    modeRow->addWidget(dot);
    // The radios span both columns of row 4, below the four colour rows.
    visGrid->addLayout(modeRow, 4, 0, 1, 2);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(m_skinGroup);
    box->addWidget(m_visGroup);
    box->addStretch(1);
    // Called last, once every label and radio exists, since it sets text on all of them.
    Retranslate();
}

void TAppearancePage::Retranslate() {
    m_skinGroup->setTitle(OptText("gbSkin", "Skin"));
    m_visGroup->setTitle(OptText("gbVisualizations", "Visualizations"));
    m_skinLabel->setText(OptText("lblSelection", "Selection :"));
    m_hueLabel->setText(OptText("lblHue", "Hue :"));
    m_saturationLabel->setText(OptText("lblSaturation", "Saturation :"));
    m_colourLabels[0]->setText(OptText("lblSpectrumBars", "Spectrum bars :"));
    m_colourLabels[1]->setText(OptText("lblSpectrumTops", "Spectrum tops :"));
    m_colourLabels[2]->setText(OptText("lblCircle", "Circle :"));
    m_colourLabels[3]->setText(OptText("lblOscilloscope", "Oscilloscope :"));
    line->setText(OptText("rbLine", "Line"));
    fill->setText(OptText("rbFill", "Fill"));
    dot->setText(OptText("rbDot", "Dot"));
}

int TAppearancePage::SnapSaturation(int value) {
    // Example: -9..9 become 0, while -10 and 10 stay as they are.
    return value > -10 && value < 10 ? 0 : value;
}

int TAppearancePage::drawStyle() const {
    // The result is 0 when Line is checked, and also when no radio is.
    return fill->isChecked() ? 1 : dot->isChecked() ? 2 : 0;
}

// Any style other than 1 or 2 checks Line. Checking from code does not emit idClicked, so
// drawStyleChosen fires only on user clicks.
void TAppearancePage::setDrawStyle(int style) {
    (style == 1 ? fill : style == 2 ? dot : line)->setChecked(true);
}
