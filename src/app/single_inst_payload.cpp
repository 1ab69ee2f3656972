/*
 * Turns frames, answers and the two payload kinds into bytes and back. A sender writes one
 * EncodeFrame result. The receiver feeds each chunk it reads into one TFrameReader until it
 * reports Complete or Malformed, then replies with EncodeAnswer, which the sender reads back
 * through DecodeAnswer. The payload decoders return nullopt instead of a partial result.
 */
#include "app/single_inst_payload.h"

#include <QtEndian>

#include <cstring>

namespace {
constexpr char Magic[4] = {'K', 'S', 'I', '1'};

void PutU32(QByteArray& out, uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

uint32_t GetU32(const char* p) {
    return qFromLittleEndian<uint32_t>(p);
}
} // namespace

QByteArray EncodeFrame(const TFrame& frame) {
    QByteArray out(Magic, 4);
    PutU32(out, uint32_t(frame.kind));
    PutU32(out, frame.dwData);
    PutU32(out, uint32_t(frame.data.size()));
    out += frame.data;
    return out;
}

QByteArray EncodeAnswer(uint32_t result) {
    QByteArray out;
    PutU32(out, result);
    return out;
}

std::optional<uint32_t> DecodeAnswer(const QByteArray& bytes) {
    if (bytes.size() != 4)
        return std::nullopt;
    return GetU32(bytes.constData());
}

// Once the state has left NeedMore it stays there: an empty feed returns it unchanged, and any
// further bytes turn it Malformed.
TFrameReader::State TFrameReader::Feed(const QByteArray& bytes) {
    if (m_state != State::NeedMore)
        return bytes.isEmpty() ? m_state : (m_state = State::Malformed);
    m_buffer += bytes;
    if (m_buffer.size() < FrameHeaderSize)
        return m_state;
    const char* p = m_buffer.constData();
    const uint32_t kind = GetU32(p + 4);
    const uint32_t size = GetU32(p + 12);
    // The header is checked as soon as its 16 bytes are in, so a wrong magic, an unknown kind or
    // an oversized length is refused before the payload is waited for.
    if (memcmp(p, Magic, 4) != 0 || size > MaxPayloadSize ||
        (kind != uint32_t(TFrameKind::CopyData) && kind != uint32_t(TFrameKind::RestoreRequest)))
        return m_state = State::Malformed;
    const qsizetype total = FrameHeaderSize + qsizetype(size);
    if (m_buffer.size() < total)
        return m_state;
    // For example, with size 5 the total is 21; a 22-byte buffer means bytes followed the frame,
    // and that is refused.
    if (m_buffer.size() > total) // one frame per connection
        return m_state = State::Malformed;
    m_frame.kind = TFrameKind(kind);
    m_frame.dwData = GetU32(p + 8);
    m_frame.data = m_buffer.mid(FrameHeaderSize);
    m_buffer.clear();
    return m_state = State::Complete;
}

QByteArray EncodeParamList(const QStringList& args) {
    QByteArray out;
    for (const QString& a : args) {
        // A zero inside an argument would end it early; arguments cannot hold one.
        out += a.toUtf8().replace('\0', "");
        out += '\0';
    }
    out += '\0';
    return out;
}

std::optional<QStringList> DecodeParamList(const QByteArray& data) {
    QStringList args;
    qsizetype pos = 0;
    while (true) {
        // For example, "a\0bc\0\0" yields "a", then "bc", then an empty text at position 5 whose
        // zero is the last byte, giving ["a","bc"]. An empty list encodes to a single zero byte
        // and decodes back to an empty list.
        const qsizetype zero = data.indexOf('\0', pos);
        if (zero < 0)
            return std::nullopt; // a text without its terminator
        if (zero == pos)         // the empty text closes the list
            return zero + 1 == data.size() ? std::optional(args) : std::nullopt;
        args << QString::fromUtf8(data.constData() + pos, zero - pos);
        pos = zero + 1;
    }
}

QByteArray EncodeRemoteText(const QString& text) {
    QByteArray out = text.toUtf8().replace('\0', "");
    out += '\0';
    return out;
}

std::optional<QString> DecodeRemoteText(const QByteArray& data) {
    if (data.isEmpty() || data.indexOf('\0') != data.size() - 1)
        return std::nullopt;
    return QString::fromUtf8(data.constData(), data.size() - 1);
}
