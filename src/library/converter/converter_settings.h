// The converter's choices: output format, bit length and quality, with the
// texts and encoder arguments each one stands for. Stored in [Options] as
// "Format", "InputBits" and "Quality".
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TIniFile;

enum TConvertFormat { FormatWav = 0, FormatMp3 = 1, FormatOgg = 2, FormatFlac = 3 };

struct TConverterSettings {
    int Format = FormatMp3; // row of "Wav", "Mp3", "Ogg", "Flac"
    int InputBits = 1;      // row of "8 bits", "16 bits", "24 bits", "32 bits"
    int Quality = 0;        // 0 normal, 1 extreme, 2 insane

    // Out-of-range rows give the defaults.
    static TConverterSettings Read(const TIniFile& ini);
    void Write(TIniFile& ini) const;
};

QStringList FormatCaptions();        // "Wav", "Mp3", "Ogg", "Flac"
QStringList BitLengthCaptions();     // "8 bits" .. "32 bits"
QString FormatExtension(int format); // "." + lower-cased caption
uint32_t BitLengthFlag(int row);     // ENCODE_FP_8BIT .. ENCODE_FP_32BIT
int BitLengthBits(int row);          // 8, 16, 24, 32
// "Quality : Normal (192 kbps)"; no rate for Wav and Flac.
QString QualityLabel(int format, int position);
// The encoder's quality argument(s) for the format, empty for Wav.
QStringList QualityArguments(int format, int position);
// The external program a format needs ("lame", "oggenc", "flac"), empty for Wav.
QString EncoderProgram(int format);
// Debian package that holds the program.
QString EncoderPackage(const QString& program);
