// Rasterised art kept on disk between runs, so a start whose art has not changed never
// needs librsvg: the pixels of each art at each size, and each art's own size.
//
// The cache lives in the user's cache directory ($XDG_CACHE_HOME/pawhouse, else
// ~/.cache/pawhouse). Entries are keyed by a hash of the SVG file's bytes and length (so
// an edited file misses and is rasterised afresh) and by what was drawn (size, turn,
// tile). Each file is a header (magic, format version, kind, width, height, payload
// length, payload checksum) and the payload; a file that is short, long, of another
// version, whose sizes disagree with its length or whose checksum does not match is
// treated as absent and removed, so it is rasterised again (nothing is made room for
// before the file is known to hold it). A stored art size is taken only when it is
// positive and fits a float. Files are written to a temporary name and renamed into place, so a
// reader never sees half a file. The cache is only ever a shortcut: when it cannot be
// read or written, art is rasterised as if it were not there.
#pragma once

#include "app/SvgArt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace paw::app {

class ArtDiskCache {
  public:
    // The user's cache directory for the game ($XDG_CACHE_HOME/pawhouse, else
    // $HOME/.cache/pawhouse); "" when neither is set.
    static std::string userDirectory();

    // No cache: nothing is read or written.
    ArtDiskCache() = default;
    // A cache in dir; "" makes a cache that holds nothing.
    explicit ArtDiskCache(std::string dir) : dir_(std::move(dir)) {}
    bool enabled() const { return !dir_.empty(); }
    const std::string& directory() const { return dir_; }

    // The hash that names an art's entries: its file's bytes and length.
    static uint64_t contentHash(const std::string& bytes);

    // The pixels stored under the key, if a sound entry is there.
    std::optional<Pixels> loadPixels(const std::string& key) const;
    void storePixels(const std::string& key, const Pixels& pixels) const;
    // An art's own size in SVG pixels, stored by the hash of its file.
    std::optional<std::pair<double, double>> loadSize(uint64_t hash) const;
    void storeSize(uint64_t hash, double width, double height) const;

    // The file a key is kept in.
    std::string pathOf(const std::string& key) const;

  private:
    bool read(const std::string& key, uint32_t kind, uint32_t& width, uint32_t& height,
              std::vector<unsigned char>& payload) const;
    void write(const std::string& key, uint32_t kind, uint32_t width, uint32_t height,
               const void* payload, size_t bytes) const;

    std::string dir_;
};

} // namespace paw::app
