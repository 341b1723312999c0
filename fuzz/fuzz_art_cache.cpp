// Fuzzes the on-disk art cache: the input is the bytes of a cache file, read once as a
// picture's pixels and once as an art's size. Whatever the bytes, reading must neither crash
// nor read past the file nor allocate more than the file could hold (the fuzzer's malloc
// limit tells). What the cache takes is what it claims: pixels of a positive size with one
// value each, a size positive and finite as the game's float sizes; and it is what the
// cache itself would write, so storing it again gives the same file (the pixels) or the
// same size read back (the size).
#include "app/ArtDiskCache.h"
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kHash = 0x5eed, kHashAgain = 0xa9a1;

// A folder of its own, kept for the life of the process.
const paw::app::ArtDiskCache& cache() {
    static const paw::app::ArtDiskCache* disk = [] {
        static const fs::path dir =
            fs::temp_directory_path() / ("pawhouse-fuzz-art-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::atexit([] { fs::remove_all(dir); });
        return new paw::app::ArtDiskCache(dir.string());
    }();
    return *disk;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string sizeKey(uint64_t hash) {
    char name[32];
    std::snprintf(name, sizeof name, "size-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

void fuzzPixels(const uint8_t* data, size_t size) {
    const paw::app::ArtDiskCache& disk = cache();
    writeFile(disk.pathOf("entry"), data, size);
    auto pixels = disk.loadPixels("entry");
    if (!pixels) return;
    if (pixels->width <= 0 || pixels->height <= 0 ||
        pixels->argb.size() != size_t(pixels->width) * size_t(pixels->height))
        paw::fuzz::fail("pixels taken from the cache do not match their size");
    disk.storePixels("again", *pixels);
    if (readFile(disk.pathOf("again")) != std::string(reinterpret_cast<const char*>(data), size))
        paw::fuzz::fail("pixels taken from the cache, stored again, give another file");
}

void fuzzSize(const uint8_t* data, size_t size) {
    const paw::app::ArtDiskCache& disk = cache();
    writeFile(disk.pathOf(sizeKey(kHash)), data, size);
    auto got = disk.loadSize(kHash);
    if (!got) return;
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    for (double side : {got->first, got->second})
        if (!(side > 0 && side <= kFloatMax))
            paw::fuzz::fail("an art size taken from the cache is " + std::to_string(side));
    disk.storeSize(kHashAgain, got->first, got->second);
    if (disk.loadSize(kHashAgain) != got)
        paw::fuzz::fail("an art size taken from the cache, stored again, reads back different");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzPixels(data, size);
    fuzzSize(data, size);
    return 0;
}
