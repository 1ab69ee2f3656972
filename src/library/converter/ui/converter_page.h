// The options window's "Music ripper" page: sources and destination with
// their "Select" buttons, format, bit length and quality, the two gauges and
// "Convert"/"Cancel". It shows a TConverter and forwards the user's actions.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class TConverter;

class TConverterPage : public QWidget {
    Q_OBJECT
public:
    explicit TConverterPage(TConverter& converter, QWidget* parent = nullptr);

    // The dialogs; tests replace them. Defaults show the real dialogs.
    std::function<QStringList(const QString& folder)> ChooseSources;
    std::function<QString(const QString& folder)> ChooseDestination;

    // Rebuilds the built texts (language change).
    void RetranslateTexts();

private:
    void Refresh();
    void FillBitLengths();
    void RefreshProgress();
    void RefreshQuality();
    void SetShortened(QLineEdit* edit, const QString& text);

    TConverter& m_converter;
    QLineEdit* m_fileName = nullptr;
    QLineEdit* m_dest = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_save = nullptr;
    QComboBox* m_format = nullptr;
    QComboBox* m_bits = nullptr;
    QSlider* m_quality = nullptr;
    QLabel* m_qualityLabel = nullptr;
    QProgressBar* m_fileGauge = nullptr;
    QProgressBar* m_totalGauge = nullptr;
    QPushButton* m_convert = nullptr;
};
