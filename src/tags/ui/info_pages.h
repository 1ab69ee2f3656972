// The read-only "Music File" (tracker module) and "WAV Header" pages.
#pragma once

#include "tags/module_info.h"
#include "tags/ui/tag_page.h"

#include <functional>

class QListWidget;
class TWAVfile;

// This page has no tag object; it loads modules only through the Reader it was given.
class TModulePage : public TTagPage {
    Q_OBJECT
public:
    using Reader = std::function<TModuleInfo(const QString&)>;
    TModulePage(Reader reader, QWidget* parent = nullptr);
    bool Read(const QString& fileName) override;

private:
    // When this is empty, Read shows nothing and still returns true.
    Reader reader_;
    QLabel* name_;
    QLabel* message_;
    QListWidget* samples_;
    QListWidget* instruments_;
};

class TWavPage : public TTagPage {
    Q_OBJECT
public:
    TWavPage(TWAVfile& wav, QWidget* parent = nullptr);
    bool Read(const QString& fileName) override;

private:
    // This is a reference, not owned by the page; the TWAVfile must outlive it.
    TWAVfile& wav_;
    QLabel* valid_;
    QLabel* format_;
    QLabel* channelMode_;
    QLabel* sampleRate_;
    QLabel* bytesPerSecond_;
    QLabel* blockAlign_;
    QLabel* bitsPerSample_;
    QLabel* headerSize_;
    QLabel* fileSize_;
    QLabel* duration_;
};
