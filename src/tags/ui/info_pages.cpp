/*
 * Builds two pages that only display file information through labels and lists, with no editable
 * fields. The module page gets a module's name, message, samples and instruments from a reader
 * function passed in at construction. The WAV page reads the header through a referenced TWAVfile
 * and formats each value with its unit. Neither page overrides Save or Remove here.
 */
#include "tags/ui/info_pages.h"

#include "tags/tag_display.h"
#include "tags/ui/tag_messages.h"
#include "tags/wav_file.h"

#include <QFormLayout>
#include <QLabel>
#include <QListWidget>

TModulePage::TModulePage(Reader reader, QWidget* parent)
    : TTagPage(false, parent), reader_(std::move(reader)) {
    name_ = AddInfo("lblModName", QStringLiteral("Name :"));
    message_ = AddInfo("lblModMessage", QStringLiteral("Message :"));
    message_->setWordWrap(true);
    samples_ = new QListWidget(this);
    samples_->setObjectName("lbModSamples");
    form()->addRow(CaptionLabel(QStringLiteral("Samples :")), samples_);
    instruments_ = new QListWidget(this);
    instruments_->setObjectName("lbModInstruments");
    form()->addRow(CaptionLabel(QStringLiteral("Instruments :")), instruments_);
}

bool TModulePage::Read(const QString& fileName) {
    // Without a reader, a default TModuleInfo is used. When Loaded is false, the page stays empty
    // but the read still counts as a success.
    const TModuleInfo info = reader_ ? reader_(fileName) : TModuleInfo();
    if (!info.Loaded)
        return true;
    name_->setText(info.Name);
    message_->setText(info.Message);
    // addItems appends to whatever the lists already hold.
    instruments_->addItems(info.Instruments);
    samples_->addItems(info.Samples);
    return true;
}

TWavPage::TWavPage(TWAVfile& wav, QWidget* parent) : TTagPage(false, parent), wav_(wav) {
    valid_ = AddInfo("lblWavValid", QStringLiteral("Valid header :"));
    format_ = AddInfo("lblWavFormat", QStringLiteral("Format :"));
    channelMode_ = AddInfo("lblWavChannelMode", QStringLiteral("Channel mode :"));
    sampleRate_ = AddInfo("lblWavSampleRate", QStringLiteral("Samplerate :"));
    bytesPerSecond_ = AddInfo("lblWavBps", QStringLiteral("Bytes / Second :"));
    blockAlign_ = AddInfo("lblWavBlockAlign", QStringLiteral("Block align :"));
    bitsPerSample_ = AddInfo("lblWavBits", QStringLiteral("Bits / Sample :"));
    headerSize_ = AddInfo("lblWavHeaderSize", QStringLiteral("Header size :"));
    fileSize_ = AddInfo("lblWavFileSize", QStringLiteral("File size :"));
    duration_ = AddInfo("lblWavDuration", QStringLiteral("Duration :"));
}

bool TWavPage::Read(const QString& fileName) {
    if (!wav_.ReadTag(fileName))
        return false;
    // An invalid header still returns true; only the valid label is set.
    if (!wav_.Valid) {
        valid_->setText(TagMessage("SNo"));
        return true;
    }
    // The suffix is built once and shared by the five byte-valued rows.
    const QString bytes = u' ' + TagMessage("SBytes");
    valid_->setText(TagMessage("SYes"));
    format_->setText(wav_.Format());
    channelMode_->setText(wav_.ChannelMode());
    sampleRate_->setText(QString::number(wav_.SampleRate) + QStringLiteral(" hz"));
    bytesPerSecond_->setText(QString::number(wav_.BytesPerSecond) + bytes);
    blockAlign_->setText(QString::number(wav_.BlockAlign) + bytes);
    bitsPerSample_->setText(QString::number(wav_.BitsPerSample) + QStringLiteral(" bits"));
    headerSize_->setText(QString::number(wav_.HeaderSize) + bytes);
    fileSize_->setText(QString::number(wav_.FileSize) + bytes);
    duration_->setText(WavDurationText(wav_.Duration()));
    return true;
}
