// Checks a state dump against the "#expect" lines of an end-to-end script:
//
//   #expect OBJECT_PATH FIELD OP VALUE
//
// FIELD is a JSON pointer inside the object's dump entry without the leading slash
// ("position/1", "sortingLayer", "behaviours/Doll_Controller/isSelected"); OP is one of
// == != < > ~= (within 0.001). VALUE is JSON ("Floor02", 2.9, true). A path or a field
// with spaces goes in double quotes; "@camera", "@scene" or "@analytics" reads the dump's camera,
// scene or analytics section instead of an object ("@analytics 0/event"). An OBJECT_PATH names the
// object with that full path, or else the one object whose path ends in "/OBJECT_PATH" ("Mimi" for
// a doll under its keeper), so a check does not depend on where the doll is parented at the moment.
// "@events" counts the events sent under each name and "@ads" the requests of each kind
// ("@events FreeStar_Collected == 3", "@ads rewardedVideo == 1"), and "@objects" the objects
// of a name, none included ("@objects pizza_box == 0": that box is gone). A script run with
// --check-invariants (in its #args) needs no #expect line: the runner has checked every
// rule after every frame.
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

using Json = nlohmann::json;

// The entry with this full path, else the only entry whose path ends in "/" + path.
static const Json* findObject(const Json& objects, const std::string& path) {
    const Json* bySuffix = nullptr;
    int suffixes = 0;
    const std::string tail = "/" + path;
    for (const Json& o : objects) {
        const std::string p = o.value("path", "");
        if (p == path) return &o;
        if (p.size() > tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0) {
            bySuffix = &o;
            ++suffixes;
        }
    }
    return suffixes == 1 ? bySuffix : nullptr;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: e2e_check SCRIPT DUMP\n";
        return 2;
    }
    std::ifstream dumpIn(argv[2]);
    if (!dumpIn) {
        std::cerr << argv[2] << ": cannot open\n";
        return 2;
    }
    Json dump;
    try {
        dump = Json::parse(dumpIn);
    } catch (const std::exception& e) {
        std::cerr << argv[2] << ": " << e.what() << "\n";
        return 2;
    }
    std::ifstream script(argv[1]);
    std::string line;
    int failures = 0, checks = 0;
    bool rules = false; // run with --check-invariants: the runner checked every rule
    for (int n = 1; std::getline(script, line); ++n) {
        if (line.rfind("#args ", 0) == 0 && line.find("--check-invariants") != std::string::npos)
            rules = true;
        if (line.rfind("#expect ", 0) != 0) continue;
        std::istringstream in(line.substr(8));
        std::string path, field, op, valueText;
        in >> std::ws;
        if (in.peek() == '"') { // a path with spaces, in double quotes
            in.get();
            std::getline(in, path, '"');
        } else {
            in >> path;
        }
        in >> std::ws;
        if (in.peek() == '"') { // a field with spaces ("0/data/food type"), in double quotes
            in.get();
            std::getline(in, field, '"');
        } else {
            in >> field;
        }
        in >> op;
        std::getline(in >> std::ws, valueText);
        Json expected;
        try {
            expected = Json::parse(valueText);
        } catch (const std::exception&) {
            std::cerr << argv[1] << ":" << n << ": bad expected value " << valueText << "\n";
            return 2;
        }
        const Json* entry = nullptr;
        if (path == "@camera")
            entry = &dump["camera"];
        else if (path == "@scene")
            entry = &dump["scene"];
        else if (path == "@analytics")
            entry = &dump["analytics"];
        else if (path == "@events" || path == "@ads") {
            // How many times each event name (each request kind) appears.
            static Json counts[2];
            Json& c = counts[path == "@ads" ? 1 : 0];
            c = Json::object();
            for (const Json& e : dump[path == "@ads" ? "ads" : "analytics"]) {
                std::string key = e.value(path == "@ads" ? "request" : "event", "");
                c[key] = c.value(key, 0) + 1;
            }
            entry = &c;
        } else if (path == "@objects") {
            // How many objects of the dump carry the name given as the field (0 when none).
            static Json named;
            int count = 0;
            for (const Json& o : dump["objects"])
                count += o.value("name", "") == field ? 1 : 0;
            named = Json::object();
            named[field] = count;
            entry = &named;
        } else
            entry = findObject(dump["objects"], path);
        ++checks;
        if (!entry) {
            std::cerr << argv[1] << ":" << n << ": no object \"" << path << "\" in the dump\n";
            ++failures;
            continue;
        }
        Json::json_pointer ptr("/" + field);
        if (!entry->contains(ptr)) {
            std::cerr << argv[1] << ":" << n << ": " << path << " has no field " << field << "\n";
            ++failures;
            continue;
        }
        const Json& actual = (*entry)[ptr];
        bool ok = false;
        if (op == "==")
            ok = actual == expected;
        else if (op == "!=")
            ok = actual != expected;
        else if (op == "~=")
            ok = actual.is_number() && expected.is_number() &&
                 std::fabs(actual.get<double>() - expected.get<double>()) < 1e-3;
        else if (op == "<")
            ok = actual.is_number() && actual.get<double>() < expected.get<double>();
        else if (op == ">")
            ok = actual.is_number() && actual.get<double>() > expected.get<double>();
        else {
            std::cerr << argv[1] << ":" << n << ": unknown operator " << op << "\n";
            return 2;
        }
        if (!ok) {
            std::cerr << argv[1] << ":" << n << ": " << path << " " << field << " is "
                      << actual.dump() << ", expected " << op << " " << expected.dump() << "\n";
            ++failures;
        }
    }
    if (checks == 0 && !rules) {
        std::cerr << argv[1] << ": no #expect lines (and no --check-invariants)\n";
        return 2;
    }
    std::cout << checks - failures << "/" << checks << " expectations hold\n";
    return failures ? 1 : 0;
}
