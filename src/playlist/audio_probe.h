// A decoding channel opened only to measure a file and read its tags. An MP3
// file whose headers tell its length and tags alike is read from them and no
// channel is opened (see mp3_header_tags.h).
#pragma once

#include <QString>

#include <string>
#include <vector>

class TAudioProbe {
public:
    // Tries the decoders in their fixed order: generic stream, module, MIDI, CD
    // track. A video no decoder takes is measured from its container instead
    // (its length, and its title as the "%TITL" tag).
    explicit TAudioProbe(const QString& fileName);
    ~TAudioProbe();
    TAudioProbe(const TAudioProbe&) = delete;
    TAudioProbe& operator=(const TAudioProbe&) = delete;

    bool IsOpen() const { return m_handle != 0 || m_fromHeaders; }
    double Seconds() const;                // < 0 when unknown
    QString Tag(const char* format) const; // "%ARTI", "%TITL"...; empty when absent
    QString ModuleName() const;            // a tracker module's own name

private:
    unsigned m_handle = 0;
    double m_containerSeconds = -1;
    QString m_containerTitle;
    bool m_fromHeaders = false;
    double m_headerSeconds = -1;
    std::vector<std::string> m_headerFields; // "key=value", as a channel's tags
};
