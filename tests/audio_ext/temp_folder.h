// A per-test folder under the system temporary directory.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace kt {

// Creates a randomly named folder in the system temporary directory on construction, and removes
// it with its contents on destruction.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("kestrune-audio-ext-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace kt
