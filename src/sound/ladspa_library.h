// A LADSPA library loaded into this process (dlopen), closed when the last
// user lets go of it. Load only libraries the probe has accepted.
#pragma once

#include <ladspa.h>

#include <QString>

#include <memory>
#include <vector>

namespace ks {

class TLadspaLibrary {
public:
    static std::shared_ptr<TLadspaLibrary> Open(const QString& path);
    ~TLadspaLibrary();
    TLadspaLibrary(const TLadspaLibrary&) = delete;
    TLadspaLibrary& operator=(const TLadspaLibrary&) = delete;

    const QString& path() const { return m_path; }
    int moduleCount() const { return static_cast<int>(m_modules.size()); }
    const LADSPA_Descriptor* module(int index) const;

private:
    TLadspaLibrary() = default;
    QString m_path;
    void* m_handle = nullptr;
    std::vector<const LADSPA_Descriptor*> m_modules;
};

} // namespace ks
