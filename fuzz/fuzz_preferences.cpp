// Fuzzes the preferences file: the input is the file's text. Any bytes must read without a
// crash, each problem naming the file. What the reader keeps must survive the store: written
// out and read back it gives the same values with no problem. A text the reader takes
// without a problem must be what it claims, an object of whole numbers in int range whose
// values (the last of a repeated key) are the ones kept.
#include "core/Preferences.h"
#include "fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <string_view>

namespace {

const std::string kFile = "preferences.json";

void expectWhole(std::string_view text, const std::map<std::string, int>& kept) {
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        paw::fuzz::fail("text that is no JSON object was read without a problem");
    if (j.size() != kept.size())
        paw::fuzz::fail("read without a problem, but " + std::to_string(j.size()) +
                        " entries became " + std::to_string(kept.size()));
    for (const auto& [key, v] : j.items()) {
        auto it = kept.find(key);
        if (!v.is_number_integer() || it == kept.end() ||
            v.get<long long>() != static_cast<long long>(it->second))
            paw::fuzz::fail("read without a problem, but field \"" + key + "\" is " + v.dump() +
                            " in the text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    paw::PreferencesParse read = paw::parsePreferences(text, kFile);
    for (const std::string& p : read.problems)
        if (p.rfind(kFile + ": ", 0) != 0) paw::fuzz::fail("a problem not naming the file: " + p);
    if (read.problems.empty()) expectWhole(text, read.values);
    const std::string written = paw::formatPreferences(read.values);
    paw::PreferencesParse again = paw::parsePreferences(written, kFile);
    if (!again.problems.empty())
        paw::fuzz::fail("the kept values, written out, read back with a problem: " +
                        again.problems.front());
    if (again.values != read.values)
        paw::fuzz::fail("the kept values, written out, read back different: " + written);
    return 0;
}
