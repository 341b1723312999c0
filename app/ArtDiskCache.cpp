// The on-disk art cache: file format, checksums and atomic writes.
#include "app/ArtDiskCache.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace paw::app {

namespace {

namespace fs = std::filesystem;

// Each entry is one file, a fixed header followed by raw payload bytes, and pixels and art sizes
// share the same read and write pair, told apart by kind. The store calls fill a header and go
// through write, which builds the file under a temporary name before renaming it. The load calls
// go through read, which checks the header against the real file length and then the payload
// against its checksum before trusting either. No failure is reported: a load gives nullopt and a
// store just returns.
constexpr char kMagic[8] = {'P', 'A', 'W', 'A', 'R', 'T', '\0', '\0'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kPixelsKind = 1, kSizeKind = 2;
constexpr uint64_t kMaxPayload = uint64_t(1) << 31;

// Read and written as raw memory, so the field order and widths are the file format, in the
// machine's own byte order. The fields add up to 8 + 4 * 4 + 2 * 8 = 40 bytes with no padding; a
// changed layout needs a new kVersion so that older files are refused.
struct Header {
    char magic[8];
    uint32_t version;
    uint32_t kind;
    uint32_t width, height;
    uint64_t bytes;
    uint64_t checksum;
};
static_assert(sizeof(Header) == 40);

// FNV-1a over 64-bit words (then the tail bytes): quick, and enough to tell a damaged
// file from a sound one.
uint64_t checksum(const unsigned char* data, size_t n) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // Copied rather than cast, since data need not be aligned for a 64-bit load.
        std::memcpy(&w, data + i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    for (; i < n; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    // The length tells apart inputs whose rounds are equal: one zero byte and eight zero bytes
    // both make a single round with 0, and only n differs.
    return h ^ n;
}

std::string hex(uint64_t v) {
    // Sixteen digits and the terminator; zero padding keeps the names one length.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

} // namespace

// A variable set to an empty string counts as unset. The final "" makes a disabled cache when
// given to the constructor.
std::string ArtDiskCache::userDirectory() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::string(xdg) + "/pawhouse";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/pawhouse";
    return "";
}

uint64_t ArtDiskCache::contentHash(const std::string& bytes) {
    return checksum(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string ArtDiskCache::pathOf(const std::string& key) const {
    return dir_ + "/" + key + ".art";
}

// Width and height are set only on success, but payload may already be resized or filled when this
// returns false.
bool ArtDiskCache::read(const std::string& key, uint32_t kind, uint32_t& width, uint32_t& height,
                        std::vector<unsigned char>& payload) const {
    if (!enabled()) return false;
    const std::string path = pathOf(key);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The payload is only made room for once the file is known to hold it, so a header
    // claiming more than the file does costs nothing.
    std::error_code sizeError;
    const uintmax_t fileBytes = fs::file_size(path, sizeError);
    Header h{};
    // The order matters: the length test comes before the subtraction at the end, which would wrap
    // for a file shorter than the header.
    bool sound = !sizeError && fileBytes >= sizeof h &&
                 bool(in.read(reinterpret_cast<char*>(&h), sizeof h)) &&
                 std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.version == kVersion &&
                 h.kind == kind && h.bytes <= kMaxPayload && h.bytes == fileBytes - sizeof h;
    if (sound && kind == kPixelsKind) {
        // Below 2^64 whatever the header says, so the count cannot wrap.
        const uint64_t pixels = uint64_t(h.width) * h.height;
        // The count is bounded before it is multiplied. A 100 x 50 picture has 5000 pixels, so its
        // payload must be 20000 bytes and its file 20040.
        sound = pixels <= kMaxPayload / 4 && h.bytes == pixels * 4;
    }
    if (sound) {
        payload.resize(size_t(h.bytes));
        // The peek catches a file that grew after its length was taken.
        sound = bool(in.read(reinterpret_cast<char*>(payload.data()), std::streamsize(h.bytes))) &&
                in.peek() == std::char_traits<char>::eof() &&
                checksum(payload.data(), payload.size()) == h.checksum;
    }
    if (!sound) {
        // Damaged or from another version: gone, so it is made again.
        in.close();
        std::error_code ec;
        fs::remove(path, ec);
        return false;
    }
    width = h.width;
    height = h.height;
    return true;
}

void ArtDiskCache::write(const std::string& key, uint32_t kind, uint32_t width, uint32_t height,
                         const void* payload, size_t bytes) const {
    if (!enabled()) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    // With the process id, this gives each write its own temporary file, so two threads or two
    // processes storing one key don't write into each other's.
    static std::atomic<unsigned> serial{0};
    const std::string path = pathOf(key);
    const std::string temp =
        path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.kind = kind;
    h.width = width;
    h.height = height;
    h.bytes = bytes;
    h.checksum = checksum(static_cast<const unsigned char*>(payload), bytes);
    // The flush brings buffered write errors out before ok is taken, and the block closes the file
    // before it is renamed.
    bool ok;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(static_cast<const char*>(payload), std::streamsize(bytes));
        out.flush();
        ok = bool(out);
    }
    // The temporary file sits in the same directory, so the rename replaces an older entry in one
    // step. A successful rename also clears any error left in ec by create_directories.
    if (ok) fs::rename(temp, path, ec);
    if (!ok || ec) fs::remove(temp, ec);
}

std::optional<Pixels> ArtDiskCache::loadPixels(const std::string& key) const {
    uint32_t w = 0, h = 0;
    std::vector<unsigned char> bytes;
    // An entry with a zero side can pass read with an empty payload, so it is refused here. With
    // both sides nonzero, read's pixel limit also keeps each within int.
    if (!read(key, kPixelsKind, w, h, bytes) || w == 0 || h == 0) return std::nullopt;
    Pixels p;
    p.width = int(w);
    p.height = int(h);
    p.argb.resize(size_t(w) * h);
    // read has matched the byte count to width * height * 4, so the copy fills argb exactly.
    std::memcpy(p.argb.data(), bytes.data(), bytes.size());
    return p;
}

// argb must hold width * height pixels, or the next load finds the lengths disagree and removes
// the entry.
void ArtDiskCache::storePixels(const std::string& key, const Pixels& p) const {
    write(key, kPixelsKind, uint32_t(p.width), uint32_t(p.height), p.argb.data(),
          p.argb.size() * 4);
}

std::optional<std::pair<double, double>> ArtDiskCache::loadSize(uint64_t hash) const {
    uint32_t w = 0, h = 0;
    std::vector<unsigned char> bytes;
    if (!read("size-" + hex(hash), kSizeKind, w, h, bytes) || bytes.size() != 16)
        return std::nullopt;
    double size[2];
    std::memcpy(size, bytes.data(), 16);
    // Sizes become the game's float sizes: a side must be positive and fit a float.
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Written as a negated test so that a NaN, which fails every comparison, is refused too.
    if (!(size[0] > 0 && size[0] <= kLargest && size[1] > 0 && size[1] <= kLargest))
        return std::nullopt;
    return std::pair{size[0], size[1]};
}

// The size travels as two doubles in the payload because the header's sides are whole numbers;
// those stay 0.
void ArtDiskCache::storeSize(uint64_t hash, double width, double height) const {
    const double size[2] = {width, height};
    write("size-" + hex(hash), kSizeKind, 0, 0, size, sizeof size);
}

} // namespace paw::app
