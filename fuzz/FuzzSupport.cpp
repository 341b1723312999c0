#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace paw::fuzz {

// Made once and kept for the life of the process (a static pointer, so the folder can still
// be removed at exit after static objects are gone).
const std::string& workContent() {
    static const std::string* dir = [] {
        fs::path d = fs::temp_directory_path() / ("pawhouse-fuzz-" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::copy(PAWHOUSE_FUZZ_CONTENT, d, fs::copy_options::recursive);
        fs::create_directory_symlink(fs::path(PAWHOUSE_CONTENT_DIR) / "art", d / "art");
        auto* path = new std::string(d.string());
        std::atexit([] { fs::remove_all(*dir); });
        return path;
    }();
    return *dir;
}

void writeInput(const std::string& relative, const uint8_t* data, size_t size) {
    std::ofstream out(fs::path(workContent()) / relative, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void fail(const std::string& what) {
    std::fprintf(stderr, "pawhouse fuzz: %s\n", what.c_str());
    std::abort();
}

} // namespace paw::fuzz
