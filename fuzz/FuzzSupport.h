// Shared by the fuzz targets: a private copy of the fuzz house to write inputs into, and a
// failure that stops the fuzzer with a message.
#pragma once

#include <cstdint>
#include <string>

namespace paw::fuzz {

// A folder of its own (made once per process) holding a copy of fuzz/content, with the
// shipped art beside it.
const std::string& workContent();
// Replaces a file of workContent() (a path relative to it) with the input bytes.
void writeInput(const std::string& relative, const uint8_t* data, size_t size);
// Reports a failure that is not a crash (an accepted input that breaks a rule) and aborts,
// so the fuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);

} // namespace paw::fuzz
