// A decoding channel opened only to measure a file and read its tags.
#pragma once

#include <QString>

class TAudioProbe {
public:
    // Tries the decoders in their fixed order: generic stream, module, MIDI, CD
    // track. A video no decoder takes is measured from its container instead
    // (its length, and its title as the "%TITL" tag).
    explicit TAudioProbe(const QString& fileName);
    ~TAudioProbe();
    TAudioProbe(const TAudioProbe&) = delete;
    TAudioProbe& operator=(const TAudioProbe&) = delete;

    bool IsOpen() const { return m_handle != 0; }
    double Seconds() const;                // < 0 when unknown
    QString Tag(const char* format) const; // "%ARTI", "%TITL"...; empty when absent
    QString ModuleName() const;            // a tracker module's own name

private:
    unsigned m_handle = 0;
    double m_containerSeconds = -1;
    QString m_containerTitle;
};
