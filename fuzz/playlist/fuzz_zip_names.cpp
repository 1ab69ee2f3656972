// Fuzz target: zip archives (their directory and member names) as libzip
// reads them, and the split of a member entry's name into archive and member.
#include "fuzz_common.h"
#include "playlist/zip_archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSetUpOnce();
    const QString zip = QStringLiteral("/music/f.zip");
    std::vector<TArchiveMember> members;
    ListArchiveMembersInMemory(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), &members);
    QString archive, member;
    for (const TArchiveMember& m : members)
        SplitArchiveMemberName(zip + u'/' + m.path, &archive, &member);
    // The raw bytes as a member entry name too.
    SplitArchiveMemberName(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)),
                           &archive, &member);
    return 0;
}
