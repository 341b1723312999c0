// Output files of the tools (the state dump, the screenshot): a reader never finds one
// half written, and a write that fails is reported, never taken for success.
#pragma once

#include <string>
#include <string_view>

namespace paw {

// Writes bytes to path. A regular file (or a new one) is written to a temporary file
// beside it, flushed to the disk and renamed over it once complete, so the old file stays
// whole until the new one is; on failure the temporary file is removed and nothing at
// path changes. A path that is a device or a pipe (/dev/stdout) is written in place.
// Returns "" or the reason, from the system ("No space left on device").
std::string writeFileReplacing(const std::string& path, std::string_view bytes);

} // namespace paw
