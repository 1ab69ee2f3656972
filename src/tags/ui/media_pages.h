// The "OGGVorbis" and "WMA File" pages.
#pragma once

#include "tags/ui/tag_page.h"

class TOggVorbis;
class TWMAfile;
class TWmaMetadataEditor;

class TOggPage : public TTagPage {
    Q_OBJECT
public:
    TOggPage(TOggVorbis& tag, QWidget* parent = nullptr);
    bool Read(const QString& fileName) override;
    bool Save(const QString& fileName) override;
    bool Remove(const QString& fileName) override;
    // FLAC, Opus and Speex carry the same comments: read and written through
    // TagLib while on; Ogg Vorbis files through our own class.
    void SetModernFile(bool on) { modern_ = on; }

private:
    bool ReadModern(const QString& fileName);

    TOggVorbis& tag_;
    bool modern_ = false;
    QLineEdit* title_;
    QLineEdit* artist_;
    QLineEdit* album_;
    QLineEdit* track_;
    QLineEdit* year_;
    QLineEdit* genre_;
    QPlainTextEdit* comment_;
    QLabel* length_;
    QLabel* averageBitrate_;
    QLabel* fileSize_;
    QLabel* nominalBitrate_;
    QLabel* channels_;
    QLabel* sampleRate_;
    QLabel* serial_;
    QLabel* version_;
    QLabel* vendor1_;
    QLabel* vendor2_;
};

class TWmaPage : public TTagPage {
    Q_OBJECT
public:
    TWmaPage(TWMAfile& file, TWmaMetadataEditor& metadata, QWidget* parent = nullptr);
    bool Read(const QString& fileName) override;
    // Hands the twelve text fields to the metadata writer.
    bool Save(const QString& fileName) override;
    // Empties the fields and saves them, so every attribute is written empty.
    bool Remove(const QString& fileName) override;

private:
    TWMAfile& file_;
    TWmaMetadataEditor& metadata_;
    QLabel* fileSize_;
    QLabel* length_;
    QLabel* bitrate_;
    QLabel* sampleRate_;
    QLabel* channels_;
    QLabel* vbr_;
    QLabel* sdk_;
    QLineEdit* artist_;
    QLineEdit* title_;
    QLineEdit* album_;
    QLineEdit* genre_;
    QLineEdit* year_;
    QLineEdit* track_;
    QLineEdit* encoder_;
    QLineEdit* rights_;
    QLineEdit* composer_;
    QLineEdit* url_;
    QPlainTextEdit* comments_;
    QPlainTextEdit* lyrics_;
};
