// Tag kinds used inside the library only (beside the public TAG_* values).
#pragma once

#include <cstdint>

namespace ka {

// Every metadata field of a file as "key=value" (keys as the container names
// them), the input of TagsRead.
constexpr uint32_t TAG_FIELDS = 0x7F000001;

} // namespace ka
