// Fuzzes the reading of the runner's scripts alone: the input is a script, and each of its
// lines is read and checked as the runner reads it before anything plays (ScriptPlayback::
// check), so the reader's quoting, numbers, names and comments meet every kind of text
// under the sanitizers at thousands of inputs a second. A crash, a sanitizer report, a
// leak or a hang is the failure; a line the reader refuses is an ordinary answer. What a
// script that reads does when it plays is fuzz_script's part.
#include "tools/Runner.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        (void)paw::ScriptPlayback::check(std::string(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return 0;
}
