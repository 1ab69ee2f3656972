// The page of MP4 atoms, APE tags and the ID3 chunk of AIFF files: the same
// fields as the Vorbis comments page, read and written through TagLib.
#pragma once

#include "tags/ui/tag_page.h"

class TModernPage : public TTagPage {
    Q_OBJECT
public:
    explicit TModernPage(QWidget* parent = nullptr);
    bool Read(const QString& fileName) override;
    bool Save(const QString& fileName) override;
    bool Remove(const QString& fileName) override;

private:
    QLineEdit* title_;
    QLineEdit* artist_;
    QLineEdit* album_;
    QLineEdit* track_;
    QLineEdit* year_;
    QLineEdit* genre_;
    QPlainTextEdit* comment_;
    QLabel* format_;
    QLabel* length_;
    QLabel* bitrate_;
    QLabel* sampleRate_;
    QLabel* channels_;
    QLabel* fileSize_;
};
