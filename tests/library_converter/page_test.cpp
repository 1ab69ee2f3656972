// The "Music ripper" page: its controls drive the converter (format and
// quality label, keys on the quality slider, the checks of "Convert", a real
// batch started from the page with the gauges and button following it).
#include "library/converter/ui/converter_page.h"

#include "audio/kaudio.h"
#include "audio/support.h"
#include "library/converter/converter.h"
#include "support/qt_application.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The page is built on the fixture's converter, so its controls and the converter's settings can
// be checked side by side.
class ConverterPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQApplication();
        ka::Init(0, 44100);
    }
    static void TearDownTestSuite() { ka::Free(); }
    // The page is shown so that key clicks reach the slider and the enabled state of its controls
    // is meaningful.
    void SetUp() override {
        conv.MessageBox = [this](const QString& t) { messages << t; };
        page.resize(400, 300);
        page.show();
    }
    // Reports a missing control by its object name but still returns null, so the caller fails at
    // its own line.
    template <typename T> T* Find(const char* name) {
        T* w = page.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TConverter conv;
    TConverterPage page{conv};
    QStringList messages;
    kt::Scratch dir;
};

TEST_F(ConverterPage, FormatAndQualityDriveTheLabelAndTheEnabling) {
    auto* format = Find<QComboBox>("CmbFormat");
    auto* quality = Find<QSlider>("trkQuality");
    auto* label = Find<QLabel>("lblQuality");
    EXPECT_EQ(format->currentText(), "Mp3");
    EXPECT_EQ(Find<QComboBox>("CmbBitLength")->currentText(), "16 bits");
    // The default Mp3 quality is labelled Normal at 192 kbps; one step up is Extreme at 256 kbps.
    EXPECT_EQ(label->text(), "Quality : Normal (192 kbps)");
    QTest::keyClick(quality, Qt::Key_Up);
    EXPECT_EQ(quality->value(), 1);
    EXPECT_EQ(label->text(), "Quality : Extreme (256 kbps)");
    format->setCurrentIndex(FormatWav);
    // WAV takes no quality setting, so the slider and its label are disabled.
    EXPECT_FALSE(quality->isEnabled());
    EXPECT_FALSE(label->isEnabled());
    format->setCurrentIndex(FormatFlac);
    EXPECT_TRUE(quality->isEnabled());
    QTest::keyClick(quality, Qt::Key_Up);
    EXPECT_EQ(label->text(), "Quality : Insane");
    QTest::keyClick(quality, Qt::Key_Down);
    // The converter's settings follow the slider and the format box directly.
    EXPECT_EQ(conv.Settings.Quality, 1);
    EXPECT_EQ(conv.Settings.Format, FormatFlac);
}

TEST_F(ConverterPage, ConvertFromThePageRunsTheBatchAndTheGaugesFollow) {
    auto* convert = Find<QPushButton>("btnConvert");
    EXPECT_EQ(convert->text(), "Convert");
    QTest::mouseClick(convert, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({"You need to select an input."}));

    const std::string source = dir.path("tone.wav");
    ASSERT_TRUE(kt::MakeSineWav(source, 3, 44100, 2, 1000, 0.5));
    const QString dest = QString::fromStdString(dir.path("out"));
    QDir().mkpath(dest);
    // These hooks replace the file dialogs; the destination dialog is expected to open in the
    // source's folder.
    page.ChooseSources = [&](const QString&) {
        return QStringList{QString::fromStdString(source)};
    };
    page.ChooseDestination = [&](const QString& folder) {
        EXPECT_EQ(folder, QFileInfo(QString::fromStdString(source)).absolutePath());
        return dest;
    };
    QTest::mouseClick(Find<QPushButton>("btnOpen"), Qt::LeftButton);
    EXPECT_FALSE(Find<QLineEdit>("EditFileName")->text().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>("EditDest")->text().isEmpty());
    // With a source chosen but no destination, Convert stops at the destination check.
    QTest::mouseClick(convert, Qt::LeftButton);
    EXPECT_EQ(messages.last(), "You need to select a destination.");
    QTest::mouseClick(Find<QPushButton>("btnSave"), Qt::LeftButton);
    // The destination tooltip shows the folder with a trailing slash.
    EXPECT_TRUE(Find<QLineEdit>("EditDest")->toolTip().endsWith("/"));

    Find<QComboBox>("CmbFormat")->setCurrentIndex(FormatFlac);
    QSignalSpy done(&conv, &TConverter::batchFinished);
    QTest::mouseClick(convert, Qt::LeftButton);
    // While the batch runs the button reads "Cancel" and the input controls are locked.
    EXPECT_EQ(convert->text(), "Cancel");
    EXPECT_FALSE(Find<QPushButton>("btnOpen")->isEnabled());
    EXPECT_FALSE(Find<QComboBox>("CmbFormat")->isEnabled());
    ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(convert->text(), "Convert");
    EXPECT_TRUE(Find<QPushButton>("btnOpen")->isEnabled());
    EXPECT_EQ(Find<QProgressBar>("TotalProgressBar")->format(), "Done");
    // After the batch the page clears the source field and the FLAC file is in the destination.
    EXPECT_TRUE(Find<QLineEdit>("EditFileName")->text().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dest + "/tone.flac"));
}

} // namespace
