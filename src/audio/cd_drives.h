// CD drive index (as the callers count drives) -> device node.
#pragma once

#include <string>

namespace ka {

// The drives /dev/sr0, /dev/sr1, ... in numeric order; empty when there is no such drive.
std::string CdDevicePath(int drive);

} // namespace ka
