/*
 * Looks up reflected types and their members by name, calls operations on components, and converts
 * text or JSON to C++ values with checks. Operations are reached through untyped pointers, so call
 * compares the argument with the declared kind before it runs one. The conversions and call return
 * an empty string for success and an error text otherwise. Object references inside a binding are
 * queued with the FieldLoader, so they are still unset when the binding's load returns.
 */
#include "Reflect.h"

#include "Object.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace paw {

const char* argKindName(ArgKind k) {
    switch (k) {
    case ArgKind::None:
        return "none";
    case ArgKind::Bool:
        return "bool";
    case ArgKind::Int:
        return "int";
    case ArgKind::Float:
        return "float";
    case ArgKind::String:
        return "string";
    case ArgKind::Object:
        return "object";
    }
    return "?";
}

// The pointer leads into the fields vector, so it lasts only while that vector is unchanged. Of
// two fields with one name the first is found.
const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(const std::string& n) const {
    for (const OperationInfo& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

TypeRegistry& TypeRegistry::global() {
    // Built on the first call, so types can be added from other files' static initialisers in
    // whatever order they run.
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::find(const std::string& name) const {
    auto it = types_.find(name);
    // The pointer stays good while other types are added, because map entries do not move.
    return it == types_.end() ? nullptr : &it->second;
}

namespace {
// The alternative held must match the kind, except that an int also passes for Float and call
// converts it. Without this check argumentAs would turn a mismatch into a default such as 0 or an
// empty string.
bool argumentFits(ArgKind k, const Value& v) {
    switch (k) {
    case ArgKind::None:
        return std::holds_alternative<std::monostate>(v);
    case ArgKind::Bool:
        return std::holds_alternative<bool>(v);
    case ArgKind::Int:
        return std::holds_alternative<int>(v);
    case ArgKind::Float:
        return std::holds_alternative<float>(v) || std::holds_alternative<int>(v);
    case ArgKind::String:
        return std::holds_alternative<std::string>(v);
    case ArgKind::Object:
        return std::holds_alternative<Ref<SceneObject>>(v);
    }
    return false;
}
} // namespace

std::string TypeRegistry::call(Component& c, const std::string& operation, const Value& arg) const {
    // typeName() must give the name the type was added under, since info->self casts the component
    // to that type.
    const TypeInfo* info = find(c.typeName());
    if (!info) return std::string("unknown type ") + c.typeName();
    const OperationInfo* op = info->operation(operation);
    if (!op) return std::string(c.typeName()) + " has no operation \"" + operation + "\"";
    if (!argumentFits(op->arg, arg))
        return operation + " takes " +
               (op->arg == ArgKind::None ? "no argument"
                                         : std::string("a ") + argKindName(op->arg));
    Value v = arg;
    // argumentAs<float> looks only for a float, so an int 3 left as it is would reach the
    // operation as 0.
    if (op->arg == ArgKind::Float)
        if (auto* i = std::get_if<int>(&arg)) v = static_cast<float>(*i);
    // self gives the exact T* that the operation casts its void* back to. The address of c itself
    // may differ from it when T has several bases.
    op->call(info->self(c), v);
    return {};
}

// out is written only when the text fits, so it keeps its old value after an error. findObject is
// called for the Object kind alone.
std::string parseArgument(ArgKind kind, const std::string& text, Value& out,
                          const std::function<SceneObject*(const std::string&)>& findObject) {
    switch (kind) {
    case ArgKind::None:
        if (!text.empty()) return "takes no argument";
        out = std::monostate{};
        return {};
    case ArgKind::Bool:
        if (text == "true" || text == "1")
            out = true;
        else if (text == "false" || text == "0")
            out = false;
        else
            return "expected true or false, got \"" + text + "\"";
        return {};
    case ArgKind::Int: {
        int v = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // from_chars stops at the first character it cannot use, so p must reach the end: "12x"
        // stops after 12 and is refused. 3000000000 sets ec, as it does not fit an int.
        if (ec != std::errc() || p != text.data() + text.size() || text.empty())
            return "expected a whole number, got \"" + text + "\"";
        out = v;
        return {};
    }
    case ArgKind::Float: {
        char* end = nullptr;
        float v = std::strtof(text.c_str(), &end);
        // strtof also reads "inf" and "nan" and turns 1e99 into infinity, which isfinite refuses.
        // The end test refuses leftovers, as in "1.5x".
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
            return "expected a number, got \"" + text + "\"";
        out = v;
        return {};
    }
    case ArgKind::String:
        out = text;
        return {};
    case ArgKind::Object: {
        SceneObject* o = findObject(text);
        if (!o) return "no object at \"" + text + "\"";
        out = Ref<SceneObject>(o);
        return {};
    }
    }
    // Reached only by a kind outside the enumeration.
    return "bad argument kind";
}

// ---- Codecs -----------------------------------------------------------------------------

std::string loadInt(const Json& j, int& v) {
    if (!j.is_number_integer()) return "expected a whole number";
    constexpr auto lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // An unsigned number is compared as unsigned: read as int64_t, 18446744073709551615 would
    // become -1 and pass. 2147483647 fits and 2147483648 does not.
    bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(hi)
                                       : j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
    if (!fits) return "number out of range: " + j.dump() + " (whole numbers lie in -2^31..2^31-1)";
    v = static_cast<int>(j.get<int64_t>());
    return {};
}

std::string loadFloat(const Json& j, float& v) {
    if (!j.is_number()) return "expected a number";
    double d = j.get<double>();
    // The range is checked as a double, where 1e39 is still finite, because converting a value
    // beyond float's range is undefined.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
        return "number out of range: " + j.dump() + " (numbers lie within +-3.4e38)";
    v = static_cast<float>(d);
    return {};
}

namespace {
// out needs room for maxCount numbers. Places past the end of a shorter array keep what the caller
// put there, and an error can leave the first ones written, so callers pass a local array with
// defaults.
std::string readFloats(const Json& j, float* out, size_t minCount, size_t maxCount,
                       const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        return std::string("expected ") + what;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return std::string("expected ") + what;
        if (std::string e = loadFloat(j[i], out[i]); !e.empty()) return e;
    }
    return {};
}

// A vector is a place, a size, an offset or a speed in world units: a house is a few hundred
// units across, and an anchor's offset of 2e9 put the screen's edge where every rule holds
// the pose to be a runaway, so a coordinate past kMaxVectorCoordinate is refused.
std::string withinCoordinates(const float* f, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!(std::fabs(f[i]) <= kMaxVectorCoordinate))
            return "a coordinate lies outside +-" + std::to_string(int(kMaxVectorCoordinate));
    return {};
}
} // namespace

std::string Codec<Vec2>::load(const Json& j, Vec2& v, FieldLoader&) {
    float f[2] = {0, 0};
    if (auto e = readFloats(j, f, 2, 2, "[x, y]"); !e.empty()) return e;
    if (auto e = withinCoordinates(f, 2); !e.empty()) return e;
    // Assigned only after both checks, so a failed load leaves v as it was.
    v = {f[0], f[1]};
    return {};
}

std::string Codec<Vec3>::load(const Json& j, Vec3& v, FieldLoader&) {
    // The zeros supply a missing z: [3, 4] loads as (3, 4, 0), whatever z was before.
    float f[3] = {0, 0, 0};
    if (auto e = readFloats(j, f, 2, 3, "[x, y] or [x, y, z]"); !e.empty()) return e;
    if (auto e = withinCoordinates(f, 3); !e.empty()) return e;
    v = {f[0], f[1], f[2]};
    return {};
}

std::string Codec<Color>::load(const Json& j, Color& c, FieldLoader&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return "expected \"#rrggbb\" or \"#rrggbbaa\"";
        // Alpha starts at 255, so the six-digit form is opaque.
        unsigned v[4] = {0, 0, 0, 255};
        // i counts hex digits after the '#', two to a channel. "#ff8000" gives 255, 128 and 0 at i
        // = 0, 2 and 4, and the loop ends at i = 6 because 7 is not below 7.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            auto [p, ec] = std::from_chars(s.data() + 1 + i, s.data() + 3 + i, v[i / 2], 16);
            // Both digits must be used, so a pair such as "1g" is refused instead of being read as
            // 1.
            if (ec != std::errc() || p != s.data() + 3 + i)
                return "expected \"#rrggbb\" or \"#rrggbbaa\"";
        }
        c = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
        return {};
    }
    float f[4] = {1, 1, 1, 1};
    if (auto e = readFloats(j, f, 3, 4, "[r, g, b] or [r, g, b, a] (0..1) or \"#rrggbb\"");
        !e.empty())
        return e;
    c = {f[0], f[1], f[2], f[3]};
    return {};
}

Json Codec<Binding>::save(const Binding& b) {
    // An empty binding is written as null, which load turns back into an empty one.
    if (b.empty()) return nullptr;
    Json o = {{"target", b.target ? Json(b.target->path()) : Json(nullptr)},
              {"behaviour", b.behaviour},
              {"operation", b.operation}};
    // An object argument is written as its path. With no argument the key is left out, and load
    // reads a missing key as null.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Ref<SceneObject>>)
                o["argument"] = v ? Json(v->path()) : Json(nullptr);
            else if constexpr (!std::is_same_v<V, std::monostate>)
                o["argument"] = v;
        },
        b.argument);
    return o;
}

std::string Codec<Binding>::load(const Json& j, Binding& b, FieldLoader& l) {
    if (j.is_null()) {
        b = {};
        return {};
    }
    // Each contains test has to come before the lookup of that key, because [] on a const object
    // requires the key to exist.
    if (!j.is_object() || !j.contains("target") || !j.contains("behaviour") ||
        !j.contains("operation") || !j["target"].is_string() || !j["behaviour"].is_string() ||
        !j["operation"].is_string())
        return "expected {\"target\": path, \"behaviour\": name, \"operation\": name, "
               "\"argument\"?: value}";
    // A misspelt key such as "arg" is reported here; otherwise the argument would seem to be
    // missing.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "behaviour" && it.key() != "operation" &&
            it.key() != "argument")
            return "unknown binding key \"" + it.key() + "\"";
    b.behaviour = j["behaviour"].get<std::string>();
    b.operation = j["operation"].get<std::string>();
    // The behaviour's type must be registered before its bindings load, since the operation's
    // declared kind decides how the argument is read.
    const TypeInfo* info = TypeRegistry::global().find(b.behaviour);
    if (!info) return "unknown behaviour \"" + b.behaviour + "\"";
    const OperationInfo* op = info->operation(b.operation);
    if (!op) return b.behaviour + " has no operation \"" + b.operation + "\"";
    // A missing argument becomes null, which only the None case accepts; the other kinds fail
    // their type check.
    Json arg = j.value("argument", Json());
    switch (op->arg) {
    case ArgKind::None:
        if (!arg.is_null()) return b.operation + " takes no argument";
        break;
    case ArgKind::Bool:
        if (!arg.is_boolean()) return b.operation + " takes true or false";
        b.argument = arg.get<bool>();
        break;
    case ArgKind::Int: {
        int n = 0;
        if (std::string e = loadInt(arg, n); !e.empty())
            return b.operation + " takes a whole number: " + e;
        b.argument = n;
        break;
    }
    case ArgKind::Float: {
        float f = 0;
        // A whole number such as 3 is stored as 3.0f, so the value already has the type the
        // operation looks for.
        if (std::string e = loadFloat(arg, f); !e.empty())
            return b.operation + " takes a number: " + e;
        b.argument = f;
        break;
    }
    case ArgKind::String:
        if (!arg.is_string()) return b.operation + " takes a string";
        b.argument = arg.get<std::string>();
        break;
    case ArgKind::Object:
        if (!arg.is_string()) return b.operation + " takes an object path";
        // The callback runs later and holds b by reference, so the binding must stay at the same
        // address until the references are resolved.
        l.deferReference(arg.get<std::string>(), [&b](SceneObject& o) -> std::string {
            b.argument = Ref<SceneObject>(&o);
            return {};
        });
        break;
    }
    // A copy goes into the callback, because this local is gone by the time it runs.
    std::string behaviour = b.behaviour;
    l.deferReference(j["target"].get<std::string>(),
                     [&b, behaviour](SceneObject& o) -> std::string {
                         // The target is set only if the object has a component with exactly this
                         // type name; the operation was checked against that type above. An error
                         // here goes to whoever runs the callback, so the empty string returned
                         // below means only that the lookup was queued.
                         for (auto& c : o.components())
                             if (behaviour == c->typeName()) {
                                 b.target.reset(&o);
                                 return {};
                             }
                         return "object has no " + behaviour;
                     });
    return {};
}

} // namespace paw
