// The single-instance frames and payloads a local client may send: the frame
// reader, the parameter list, the remote-command text and its parser.
#include "app/remote_command.h"
#include "app/single_inst.h"
#include "app/single_inst_payload.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Fed in two pieces, as a socket may deliver it.
    TFrameReader reader;
    const qsizetype half = bytes.size() / 2;
    TFrameReader::State st = reader.Feed(bytes.left(half));
    if (st == TFrameReader::State::NeedMore)
        st = reader.Feed(bytes.mid(half));
    TMySingleInst inst(QStringLiteral("unused"));
    int params = 0;
    inst.OnProcessParam = [&](const QString&) { ++params; };
    inst.OnRemoteCommand = [](const QString& text) { (void)ParseRemoteCommand(text); };
    if (st == TFrameReader::State::Complete)
        (void)inst.HandleCopyData(reader.frame().dwData, reader.frame().data);
    // The payloads on their own.
    if (auto list = DecodeParamList(bytes)) {
        if (EncodeParamList(*list) != bytes && !bytes.contains("\xEF\xBF\xBD") &&
            bytes.isValidUtf8())
            std::abort();
    }
    if (auto text = DecodeRemoteText(bytes))
        (void)ParseRemoteCommand(*text);
    (void)inst.HandleCopyData(inst.Signature(), bytes);
    (void)inst.HandleCopyData(0, bytes);
    return 0;
}
