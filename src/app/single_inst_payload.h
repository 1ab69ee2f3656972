// The byte payloads of the single-instance hand-off, carried over a local
// socket as frames:
//   "KSI1", kind (1 copy data, 2 restore request), dwData, cbData, cbData bytes
// (numbers: 32-bit little-endian), answered by one 32-bit result.
// Copy data with dwData == Signature holds the parameter list (each argument
// followed by a zero byte, then one more zero byte); with dwData == 0 one
// zero-terminated remote-command text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

enum class TFrameKind : uint32_t { CopyData = 1, RestoreRequest = 2 };

struct TFrame {
    TFrameKind kind = TFrameKind::CopyData;
    uint32_t dwData = 0;
    QByteArray data;
};

// Largest copy-data payload accepted (a very long command line still fits).
constexpr uint32_t MaxPayloadSize = 4u * 1024 * 1024;
constexpr int FrameHeaderSize = 16;

QByteArray EncodeFrame(const TFrame& frame);
QByteArray EncodeAnswer(uint32_t result);
std::optional<uint32_t> DecodeAnswer(const QByteArray& bytes);

// Collects the bytes of one frame as they arrive.
class TFrameReader {
public:
    enum class State { NeedMore, Complete, Malformed };
    State Feed(const QByteArray& bytes);
    const TFrame& frame() const { return m_frame; }

private:
    QByteArray m_buffer;
    TFrame m_frame;
    State m_state = State::NeedMore;
};

QByteArray EncodeParamList(const QStringList& args);
// nullopt unless the bytes are exactly a list of texts closed by an empty one.
std::optional<QStringList> DecodeParamList(const QByteArray& data);

QByteArray EncodeRemoteText(const QString& text);
// nullopt unless the bytes are one text whose only zero byte is the last.
std::optional<QString> DecodeRemoteText(const QByteArray& data);
