#include "tags/module_info.h"

#include "audio/kaudio.h"
#include "tags/tag_text.h"

#include <QFile>

#include <string>
#include <vector>

namespace {
// One text tag of the module; false when the module has no such tag.
bool TagText(ka::Handle music, uint32_t tag, QString& text) {
    std::vector<std::string> out;
    if (!ka::ChannelGetTags(music, tag, &out))
        return false;
    text = out.empty() ? QString() : Decode8Bit(QByteArray::fromStdString(out.front()));
    return true;
}

QStringList NumberedList(ka::Handle music, uint32_t firstTag) {
    QStringList list;
    QString name;
    // The library answers false after the last one; 4096 bounds a broken answer.
    for (uint32_t n = 0; n < 4096 && TagText(music, firstTag + n, name); ++n)
        list.append(QString::number(n + 1) + u' ' + name);
    return list;
}
} // namespace

TModuleInfo ReadModuleInfo(const QString& fileName) {
    TModuleInfo info;
    const ka::Handle music = ka::MusicLoad(QFile::encodeName(fileName).toStdString(), 0, 0, 0, 0);
    if (music == 0)
        return info;
    info.Loaded = true;
    TagText(music, ka::TAG_MUSIC_NAME, info.Name);
    TagText(music, ka::TAG_MUSIC_MESSAGE, info.Message);
    info.Instruments = NumberedList(music, ka::TAG_MUSIC_INST);
    info.Samples = NumberedList(music, ka::TAG_MUSIC_SAMPLE);
    ka::MusicFree(music);
    return info;
}
