#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace paw::fuzz {

const std::string& workContent() {
    static const std::string dir = [] {
        fs::path d = fs::temp_directory_path() / ("pawhouse-fuzz-" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::copy(PAWHOUSE_FUZZ_CONTENT, d, fs::copy_options::recursive);
        fs::create_directory_symlink(fs::path(PAWHOUSE_CONTENT_DIR) / "art", d / "art");
        std::atexit([] { fs::remove_all(workContent()); });
        return d.string();
    }();
    return dir;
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
