/*
 * Builds the converter page's widgets, loads them from the converter's settings and keeps the two
 * in step. User edits write straight into m_converter.Settings, and the Select buttons go through
 * the replaceable ChooseSources and ChooseDestination functions. The converter's stateChanged and
 * progressChanged signals drive Refresh and RefreshProgress, which read everything on show back
 * from the converter. A language change rebuilds the bit-length texts and then refreshes the page.
 */
#include "library/converter/ui/converter_page.h"

#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/messages.h"
#include "app/ui/lang_labels.h"
#include "library/converter/converter.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {
// The page lives in the options window: its texts are in that window's section.
constexpr const char* kSection = "Options";

// Looks the key up in the options window's section, passing the English text along with it.
QString PageText(const char* key, const char* english) {
    return LangText(QString::fromLatin1(kSection), QString::fromLatin1(key),
                    QString::fromUtf8(english));
}
} // namespace

TConverterPage::TConverterPage(TConverter& converter, QWidget* parent)
    : QWidget(parent), m_converter(converter) {
    setObjectName(QStringLiteral("MusicRipper"));
    // The default dialogs are stored in the public members so they can be swapped out; the source
    // dialog filters by SupportedFormatsFilter.
    ChooseSources = [this](const QString& folder) {
        return QFileDialog::getOpenFileNames(this,
                                             PageText("dlgOpenSources", "Open file(s) to convert"),
                                             folder, SupportedFormatsFilter());
    };
    // Without a remembered folder the destination dialog opens in the home directory.
    ChooseDestination = [this](const QString& folder) {
        return QFileDialog::getExistingDirectory(
            this, PageText("dlgDestination", "Select the destination for the converted files."),
            folder.isEmpty() ? QDir::homePath() : folder);
    };

    auto* grid = new QGridLayout(this);
    // Sets the object name and returns a plain QWidget pointer, hence the static_casts back to
    // each concrete type.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // The path fields are read-only; their text is set only through SetShortened.
    m_fileName = static_cast<QLineEdit*>(named(new QLineEdit(this), "EditFileName"));
    m_fileName->setReadOnly(true);
    m_open = static_cast<QPushButton*>(named(new QPushButton(this), "btnOpen"));
    Lang(m_open, kSection, "btnOpen", "Select");
    m_dest = static_cast<QLineEdit*>(named(new QLineEdit(this), "EditDest"));
    m_dest->setReadOnly(true);
    m_save = static_cast<QPushButton*>(named(new QPushButton(this), "btnSave"));
    Lang(m_save, kSection, "btnSave", "Select");
    m_format = static_cast<QComboBox*>(named(new QComboBox(this), "CmbFormat"));
    m_format->addItems(FormatCaptions());
    m_bits = static_cast<QComboBox*>(named(new QComboBox(this), "CmbBitLength"));
    FillBitLengths();
    m_quality = static_cast<QSlider*>(named(new QSlider(Qt::Horizontal, this), "trkQuality"));
    // The three slider positions match the Quality values 0 to 2, and a page step of 1 moves one
    // level per click.
    m_quality->setRange(0, 2);
    m_quality->setPageStep(1);
    m_qualityLabel = static_cast<QLabel*>(named(new QLabel(this), "lblQuality"));
    m_fileGauge = static_cast<QProgressBar*>(named(new QProgressBar(this), "ProgressBar"));
    m_totalGauge = static_cast<QProgressBar*>(named(new QProgressBar(this), "TotalProgressBar"));
    // Both gauges work in percent; their displayed text is set by RefreshProgress from the
    // converter.
    for (QProgressBar* g : {m_fileGauge, m_totalGauge}) {
        g->setRange(0, 100);
        g->setTextVisible(true);
    }
    m_convert = static_cast<QPushButton*>(named(new QPushButton(this), "btnConvert"));

    grid->addWidget(m_fileName, 0, 0, 1, 3);
    grid->addWidget(m_open, 0, 3);
    grid->addWidget(m_dest, 1, 0, 1, 3);
    grid->addWidget(m_save, 1, 3);
    grid->addWidget(Lang(new QLabel(this), kSection, "lblFormat", "Format :"), 2, 0);
    grid->addWidget(m_format, 2, 1);
    grid->addWidget(Lang(new QLabel(this), kSection, "lblBitLength", "Bit-length :"), 2, 2);
    grid->addWidget(m_bits, 2, 3);
    grid->addWidget(m_qualityLabel, 3, 0, 1, 2);
    grid->addWidget(m_quality, 3, 2, 1, 2);
    grid->addWidget(m_fileGauge, 4, 0, 1, 4);
    grid->addWidget(m_totalGauge, 5, 0, 1, 4);
    grid->addWidget(m_convert, 6, 3);

    // These values are loaded before any connect, so setting them neither writes back into
    // Settings nor calls RefreshQuality; the Refresh calls at the end of the constructor handle
    // that.
    const TConverterSettings& s = m_converter.Settings;
    m_format->setCurrentIndex(s.Format);
    m_bits->setCurrentIndex(s.InputBits);
    m_quality->setValue(s.Quality);

    connect(m_open, &QPushButton::clicked, this, [this] {
        const QStringList names = ChooseSources(m_converter.DialogFolder());
        // An empty list means the dialog was cancelled, and the current sources are kept.
        if (!names.isEmpty())
            m_converter.SetSources(names);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // An empty folder means the dialog was cancelled, and the current destination is kept.
        const QString folder = ChooseDestination(m_converter.DialogFolder());
        if (!folder.isEmpty())
            m_converter.SetDestination(folder);
    });
    // A format change also refreshes the quality line, because its label text and its enabled
    // state depend on the format.
    connect(m_format, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_converter.Settings.Format = i;
        RefreshQuality();
    });
    // A bit-length change is only stored; nothing else on the page depends on it.
    connect(m_bits, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_converter.Settings.InputBits = i; });
    connect(m_quality, &QSlider::valueChanged, this, [this](int v) {
        m_converter.Settings.Quality = v;
        RefreshQuality();
    });
    // One button both starts and cancels; its text comes from ButtonText in Refresh.
    connect(m_convert, &QPushButton::clicked, &m_converter, &TConverter::ConvertClicked);
    connect(&m_converter, &TConverter::stateChanged, this, &TConverterPage::Refresh);
    connect(&m_converter, &TConverter::progressChanged, this, &TConverterPage::RefreshProgress);
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TConverterPage::RetranslateTexts);
    // The first Refresh fills the path fields, the button and the gauges from the converter's
    // current state.
    Refresh();
    RefreshQuality();
}

void TConverterPage::SetShortened(QLineEdit* edit, const QString& text) {
    edit->setToolTip(text);
    // Middle elision keeps both the start and the end of a long path visible within the field's
    // width less 5 pixels, and the full text stays in the tooltip.
    edit->setText(QFontMetrics(edit->font()).elidedText(text, Qt::ElideMiddle, edit->width() - 5));
}

void TConverterPage::Refresh() {
    // While a conversion runs, the selection buttons and combo boxes are disabled; the quality
    // slider is handled in RefreshQuality.
    const bool busy = m_converter.Converting();
    m_open->setEnabled(!busy);
    m_save->setEnabled(!busy);
    m_format->setEnabled(!busy);
    m_bits->setEnabled(!busy);
    RefreshQuality();
    m_convert->setText(m_converter.ButtonText());
    m_convert->setToolTip(m_converter.ButtonText());
    SetShortened(m_fileName, m_converter.CurrentSource());
    // While busy, the field shows the file being written. Otherwise it shows the destination with
    // a trailing '/', or nothing when none has been chosen.
    const QString dest =
        busy ? m_converter.CurrentOutput()
             : (m_converter.Destination().isEmpty() ? QString()
                                                    : m_converter.Destination() + QLatin1Char('/'));
    SetShortened(m_dest, dest);
    RefreshProgress();
}

void TConverterPage::RefreshProgress() {
    m_fileGauge->setValue(m_converter.FileProgress());
    m_fileGauge->setFormat(m_converter.FileGaugeText());
    m_totalGauge->setValue(m_converter.TotalProgress());
    m_totalGauge->setFormat(m_converter.TotalGaugeText());
}

void TConverterPage::RefreshQuality() {
    // Quality has no meaning for Wav and cannot change during a conversion, so both the slider and
    // its label are disabled then.
    const bool enabled = m_converter.Settings.Format != FormatWav && !m_converter.Converting();
    m_quality->setEnabled(enabled);
    m_qualityLabel->setEnabled(enabled);
    m_qualityLabel->setText(
        QualityLabel(m_converter.Settings.Format, m_converter.Settings.Quality));
}

void TConverterPage::FillBitLengths() {
    // Without the blocker, clear() and addItem() would emit currentIndexChanged and write -1, then
    // 0, into Settings.InputBits.
    const QSignalBlocker block(m_bits);
    // On the first call from the constructor the combo is still empty, so row is -1 and the
    // constructor selects the stored row afterwards.
    const int row = m_bits->currentIndex();
    m_bits->clear();
    // The number of captions sets the number of rows, and each row is rebuilt from its bit count
    // and the translated word, as in "16 bits".
    for (int i = 0; i < BitLengthCaptions().size(); ++i)
        m_bits->addItem(
            QStringLiteral("%1 %2").arg(BitLengthBits(i)).arg(PageText("lblBits", "bits")));
    m_bits->setCurrentIndex(row);
}

void TConverterPage::RetranslateTexts() {
    // The rows are rebuilt before Refresh, so the refreshed page already shows the new texts.
    FillBitLengths();
    Refresh();
}
