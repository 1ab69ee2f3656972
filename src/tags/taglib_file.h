// Opening a file with TagLib by our extension table, and saving through a
// sibling copy (the user's file is replaced only by a copy saved whole).
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace TagLib {
class File;
class String;
} // namespace TagLib

// The TagLib file for `fileName` (any format TagLib knows, chosen by the
// extension); nullptr when it cannot be opened or is not valid.
std::unique_ptr<TagLib::File> OpenTagLibFile(const QString& fileName, bool readProperties);

// Runs `change` on a copy of the file and, when it returns true and the copy
// was saved, puts the copy in the file's place. False leaves the file as it was.
bool ChangeTagLibFile(const QString& fileName, const std::function<bool(TagLib::File&)>& change);

// TagLib's strings and ours.
QString FromTag(const TagLib::String& s);
TagLib::String ToTag(const QString& s);
