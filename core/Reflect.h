// Reflection of the fields and operations of components and records.
//
// One table per type serves the content loader (set a field from JSON), the state dump
// (read a field as JSON), the content validator, the JSON Schema for content authors, and
// the callers of operations (buttons, animation events, the runner's `call`).
//
//     static void reflect(Reflector<Doll_Controller>& r) {
//         r.field("dollID", &Doll_Controller::dollID);
//         r.op("OnTouchBegan", &Doll_Controller::OnTouchBegan);
//     }
#pragma once

#include "Object.h"
#include "Watched.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace paw {

using Json = nlohmann::json;
class Component;
class SceneObject;

// What a content field's reference resolution needs from the loader.
class FieldLoader {
  public:
    virtual ~FieldLoader() = default;
    // Queues a reference path to be resolved once every object of the load exists; assign
    // gets the object found and returns an error text, or "" when it fits.
    virtual void deferReference(const std::string& path,
                                std::function<std::string(SceneObject&)> assign) = 0;
};

// The argument of a bound operation: none, bool, int, float, string or an object.
using Value = std::variant<std::monostate, bool, int, float, std::string, Ref<SceneObject>>;
enum class ArgKind { None, Bool, Int, Float, String, Object };
const char* argKindName(ArgKind k);

// A call that content binds to a button press or an animation event.
struct Binding {
    Ref<SceneObject> target;
    std::string behaviour, operation;
    Value argument;
    bool empty() const { return operation.empty(); }
};

// Enumerations may name their values for content authors by declaring
//     std::span<const char* const> enumNames(MyEnum*);
// next to the enumeration; values are then read by name or number and dumped as numbers.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E* e) {
    { enumNames(e) } -> std::convertible_to<std::span<const char* const>>;
};

template <class T> struct Codec;
template <class T> class Reflector;

struct FieldInfo {
    std::string name;
    std::string kind; // "bool", "int", "float", "string", "vec2", "vec3", "color", "enum",
                      // "object", "component:<Type>", "array:<kind>", "record:<Type>"
    std::vector<std::string> enumValues;
    std::function<Json(const void* self)> save;
    std::function<std::string(void* self, const Json&, FieldLoader&)> load;
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(void* self, const Value&)> call;
};

struct TypeInfo {
    std::string name;
    bool isBehaviour = false;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::function<Component&(SceneObject&)> create; // null for records
    std::function<void*(Component&)> self;          // component -> its T*
    // A keep-alive singleton whose awake claims its instance before it does anything else
    // (core/KeepAlive.h): the instance alive now, or null. Unset for every other type.
    std::function<const Behaviour*()> keptInstance;
    const FieldInfo* field(const std::string& n) const;
    const OperationInfo* operation(const std::string& n) const;
};

class TypeRegistry {
  public:
    static TypeRegistry& global();
    template <class T> void add();
    const TypeInfo* find(const std::string& name) const;
    const std::map<std::string, TypeInfo>& all() const { return types_; }
    // Calls a reflected operation; returns "" or an error text.
    std::string call(Component& c, const std::string& operation, const Value& arg) const;

  private:
    std::map<std::string, TypeInfo> types_;
};

// Parses an operation argument written as text (runner scripts) or JSON (bindings).
std::string parseArgument(ArgKind kind, const std::string& text, Value& out,
                          const std::function<SceneObject*(const std::string&)>& findObject);

// ---- Codecs -----------------------------------------------------------------------------

// The largest coordinate a vector field may hold (see Codec<Vec2>::load).
constexpr float kMaxVectorCoordinate = 100000;

// A JSON whole number that fits an int: "" or why not ("expected a whole number", or out
// of range: 1e10 must not wrap round to a small number).
std::string loadInt(const Json& j, int& v);
// A JSON number that fits a float: "" or why not (1e300 would become infinity).
std::string loadFloat(const Json& j, float& v);

std::string objectPath(const SceneObject& o); // defined in Object.cpp
template <class T> const SceneObject* objectOfComponent(const T* c) {
    if constexpr (std::is_same_v<T, SceneObject>)
        return c;
    else
        return &c->object();
}

template <> struct Codec<bool> {
    static std::string kind() { return "bool"; }
    static Json save(const bool& v) { return v; }
    static std::string load(const Json& j, bool& v, FieldLoader&) {
        if (!j.is_boolean()) return "expected true or false";
        v = j.get<bool>();
        return {};
    }
};
template <> struct Codec<int> {
    static std::string kind() { return "int"; }
    static Json save(const int& v) { return v; }
    static std::string load(const Json& j, int& v, FieldLoader&) { return loadInt(j, v); }
};
template <> struct Codec<float> {
    static std::string kind() { return "float"; }
    static Json save(const float& v) { return v; }
    static std::string load(const Json& j, float& v, FieldLoader&) { return loadFloat(j, v); }
};
template <> struct Codec<std::string> {
    static std::string kind() { return "string"; }
    static Json save(const std::string& v) { return v; }
    static std::string load(const Json& j, std::string& v, FieldLoader&) {
        if (!j.is_string()) return "expected a string";
        v = j.get<std::string>();
        return {};
    }
};
template <> struct Codec<Vec2> {
    static std::string kind() { return "vec2"; }
    static Json save(const Vec2& v) { return Json::array({v.x, v.y}); }
    static std::string load(const Json& j, Vec2& v, FieldLoader&);
};
template <> struct Codec<Vec3> {
    static std::string kind() { return "vec3"; }
    static Json save(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static std::string load(const Json& j, Vec3& v, FieldLoader&);
};
template <> struct Codec<Color> {
    static std::string kind() { return "color"; }
    static Json save(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static std::string load(const Json& j, Color& v, FieldLoader&);
};

template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
    static std::string kind() { return "enum"; }
    static Json save(const E& v) { return static_cast<int>(v); }
    static std::string load(const Json& j, E& v, FieldLoader&) {
        if constexpr (NamedEnum<E>) {
            auto names = enumNames(static_cast<E*>(nullptr));
            if (j.is_string()) {
                for (size_t i = 0; i < names.size(); ++i)
                    if (j.get<std::string>() == names[i]) {
                        v = static_cast<E>(i);
                        return {};
                    }
                return "unknown value \"" + j.get<std::string>() + "\"";
            }
            if (j.is_number_integer()) {
                int n = -1;
                if (!loadInt(j, n).empty() || n < 0 || n >= static_cast<int>(names.size()))
                    return "value " + j.dump() + " out of range";
                v = static_cast<E>(n);
                return {};
            }
            return "expected a value name or number";
        } else {
            int n = 0;
            if (std::string e = loadInt(j, n); !e.empty()) return e;
            v = static_cast<E>(n);
            return {};
        }
    }
};

template <class T> struct Codec<Ref<T>> {
    static std::string kind() {
        if constexpr (std::is_same_v<T, SceneObject>)
            return "object";
        else
            return std::string("component:") + T::kTypeName;
    }
    static Json save(const Ref<T>& r) {
        T* p = r.get();
        if (!p) return nullptr;
        return objectPath(*objectOfComponent(p));
    }
    static std::string load(const Json& j, Ref<T>& r, FieldLoader& loader) {
        if (j.is_null()) {
            r.reset();
            return {};
        }
        if (!j.is_string()) return "expected an object path or null";
        loader.deferReference(j.get<std::string>(), [&r](SceneObject& o) -> std::string {
            if constexpr (std::is_same_v<T, SceneObject>) {
                r.reset(&o);
                return {};
            } else {
                T* c = o.template get<T>();
                if (!c) return std::string("object has no ") + T::kTypeName;
                r.reset(c);
                return {};
            }
        });
        return {};
    }
};

// A watched field reads and writes its value; a load that fails leaves it as it was.
template <class T, class Owner> struct Codec<Watched<T, Owner>> {
    static std::string kind() { return Codec<T>::kind(); }
    static Json save(const Watched<T, Owner>& w) { return Codec<T>::save(w.get()); }
    static std::string load(const Json& j, Watched<T, Owner>& w, FieldLoader& l) {
        T v = w.get();
        std::string e = Codec<T>::load(j, v, l);
        if (e.empty()) w = v;
        return e;
    }
};

template <class T> struct Codec<std::vector<T>> {
    static std::string kind() { return "array:" + Codec<T>::kind(); }
    static Json save(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& e : v)
            a.push_back(Codec<T>::save(e));
        return a;
    }
    static std::string load(const Json& j, std::vector<T>& v, FieldLoader& l) {
        if (!j.is_array()) return "expected an array";
        v.clear();
        v.resize(j.size()); // sized first so deferred references keep stable addresses
        for (size_t i = 0; i < j.size(); ++i)
            if (std::string e = Codec<T>::load(j[i], v[i], l); !e.empty())
                return "[" + std::to_string(i) + "]: " + e;
        return {};
    }
};

// std::vector<bool> hands out proxies, not bool&, so it reads its elements one by one.
template <> struct Codec<std::vector<bool>> {
    static std::string kind() { return "array:bool"; }
    static Json save(const std::vector<bool>& v) {
        Json a = Json::array();
        for (bool e : v)
            a.push_back(e);
        return a;
    }
    static std::string load(const Json& j, std::vector<bool>& v, FieldLoader&) {
        if (!j.is_array()) return "expected an array";
        v.assign(j.size(), false);
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_boolean()) return "[" + std::to_string(i) + "]: expected true or false";
            v[i] = j[i].get<bool>();
        }
        return {};
    }
};

template <class T, size_t N> struct Codec<std::array<T, N>> {
    static std::string kind() { return "array:" + Codec<T>::kind(); }
    static Json save(const std::array<T, N>& v) {
        Json a = Json::array();
        for (const T& e : v)
            a.push_back(Codec<T>::save(e));
        return a;
    }
    static std::string load(const Json& j, std::array<T, N>& v, FieldLoader& l) {
        if (!j.is_array() || j.size() > N)
            return "expected an array of at most " + std::to_string(N);
        for (size_t i = 0; i < j.size(); ++i)
            if (std::string e = Codec<T>::load(j[i], v[i], l); !e.empty())
                return "[" + std::to_string(i) + "]: " + e;
        return {};
    }
};

// Records: plain structs with a static reflect(Reflector<T>&).
template <class T>
concept ReflectedRecord = requires(Reflector<T>& r) {
    T::reflect(r);
}
&&!std::is_base_of_v<Component, T>;

template <class T> const TypeInfo& recordInfo();

template <ReflectedRecord T> struct Codec<T> {
    static std::string kind() { return std::string("record:") + T::kTypeName; }
    static Json save(const T& v) {
        Json o = Json::object();
        for (const FieldInfo& f : recordInfo<T>().fields)
            o[f.name] = f.save(&v);
        return o;
    }
    static std::string load(const Json& j, T& v, FieldLoader& l) {
        if (!j.is_object()) return "expected an object";
        const TypeInfo& info = recordInfo<T>();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* f = info.field(it.key());
            if (!f) return "unknown field \"" + it.key() + "\"";
            if (std::string e = f->load(&v, it.value(), l); !e.empty()) return it.key() + ": " + e;
        }
        // A record whose fields must agree with each other checks them once all are read.
        if constexpr (requires(const T& r) { r.checkLoaded(); }) return v.checkLoaded();
        return {};
    }
};

template <> struct Codec<Binding> {
    static std::string kind() { return "binding"; }
    static Json save(const Binding& b);
    static std::string load(const Json& j, Binding& b, FieldLoader& l);
};

// ---- Reflector ---------------------------------------------------------------------------

template <class T> struct ArgOf;
template <> struct ArgOf<bool> { static constexpr ArgKind kind = ArgKind::Bool; };
template <> struct ArgOf<int> { static constexpr ArgKind kind = ArgKind::Int; };
template <> struct ArgOf<float> { static constexpr ArgKind kind = ArgKind::Float; };
template <> struct ArgOf<std::string> { static constexpr ArgKind kind = ArgKind::String; };
template <> struct ArgOf<SceneObject*> { static constexpr ArgKind kind = ArgKind::Object; };

template <class A> A argumentAs(const Value& v) {
    if constexpr (std::is_same_v<A, SceneObject*>) {
        if (auto* r = std::get_if<Ref<SceneObject>>(&v)) return r->get();
        return nullptr;
    } else {
        if (auto* p = std::get_if<A>(&v)) return *p;
        return A{};
    }
}

template <class T> class Reflector {
  public:
    explicit Reflector(TypeInfo& info) : info_(info) {}

    template <class F, class C>
    requires std::is_base_of_v<C, T>
    void field(const char* name, F C::*member) {
        FieldInfo f;
        f.name = name;
        f.kind = Codec<F>::kind();
        using V = typename WatchedValueOf<F>::type;
        if constexpr (NamedEnum<V>)
            for (const char* n : enumNames(static_cast<V*>(nullptr)))
                f.enumValues.push_back(n);
        f.save = [member](const void* self) {
            return Codec<F>::save(static_cast<const T*>(self)->*member);
        };
        f.load = [member](void* self, const Json& j, FieldLoader& l) {
            return Codec<F>::load(j, static_cast<T*>(self)->*member, l);
        };
        info_.fields.push_back(std::move(f));
    }
    // A field read and written through accessors (e.g. a sorting layer name).
    template <class F, class C, class S>
    requires std::is_base_of_v<C, T> && std::is_base_of_v<S, T>
    void property(const char* name, F (C::*getter)() const, void (S::*setter)(F)) {
        using V = std::remove_cvref_t<F>;
        FieldInfo f;
        f.name = name;
        f.kind = Codec<V>::kind();
        f.save = [getter](const void* self) {
            return Codec<V>::save((static_cast<const T*>(self)->*getter)());
        };
        f.load = [setter](void* self, const Json& j, FieldLoader& l) {
            V v{};
            std::string e = Codec<V>::load(j, v, l);
            if (e.empty()) (static_cast<T*>(self)->*setter)(v);
            return e;
        };
        info_.fields.push_back(std::move(f));
    }
    template <class C>
    requires std::is_base_of_v<C, T>
    void op(const char* name, void (C::*fn)()) {
        info_.operations.push_back({name, ArgKind::None, [fn](void* self, const Value&) {
                                        (static_cast<T*>(self)->*fn)();
                                    }});
    }
    template <class A, class C>
    requires std::is_base_of_v<C, T>
    void op(const char* name, void (C::*fn)(A)) {
        using V = std::remove_cvref_t<A>;
        info_.operations.push_back({name, ArgOf<V>::kind, [fn](void* self, const Value& v) {
                                        (static_cast<T*>(self)->*fn)(argumentAs<V>(v));
                                    }});
    }

    // Declares T a keep-alive singleton whose awake claims `instance` first, doing nothing
    // outside its own object before the claim: a copy of it that arrives while an instance
    // lives only destroys itself, so a scene load may leave such a copy out.
    void keptSingleton(T* const& instance) {
        info_.keptInstance = [&instance]() -> const Behaviour* { return instance; };
    }

  private:
    TypeInfo& info_;
};

template <class T> const TypeInfo& recordInfo() {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = T::kTypeName;
        Reflector<T> r(i);
        T::reflect(r);
        return i;
    }();
    return info;
}

template <class T> void TypeRegistry::add() {
    TypeInfo info;
    info.name = T::kTypeName;
    info.isBehaviour = std::is_base_of_v<class Behaviour, T>;
    info.create = [](SceneObject& o) -> Component& { return o.template add<T>(); };
    info.self = [](Component& c) -> void* { return static_cast<T*>(&c); };
    if constexpr (requires(Reflector<T> & r) { T::reflect(r); }) {
        Reflector<T> r(info);
        T::reflect(r);
    }
    types_[info.name] = std::move(info);
}

} // namespace paw
