/*
 * Turns the registry of component types into a JSON Schema for content files. contentSchema walks
 * the registry and builds one closed branch per creatable type, asking schemaOfKind to translate
 * each field's kind string. Those branches go into a single object definition that refers to
 * itself for children, and offerTargets supplies the shape of its offers. Everything is built by
 * value, with no state kept between calls.
 */
#include "tools/Schema.h"

namespace paw {

namespace {

// Both bounds are inclusive: (2, 2) demands exactly two numbers, while (2, 3) lets the third be
// left out.
Json numberArray(int min, int max) {
    return {
        {"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", min}, {"maxItems", max}};
}

// Maps a field's kind to the schema of its value. Exact names are tried first, then prefixes; a
// kind that matches nothing gets the empty schema, which accepts any value.
Json schemaOfKind(const std::string& kind, const std::vector<std::string>& enumValues) {
    if (kind == "bool") return {{"type", "boolean"}};
    if (kind == "int") return {{"type", "integer"}};
    if (kind == "float") return {{"type", "number"}};
    if (kind == "string") return {{"type", "string"}};
    if (kind == "vec2") return numberArray(2, 2);
    if (kind == "vec3") return numberArray(2, 3);
    if (kind == "color")
        return {{"oneOf", Json::array({numberArray(3, 4),
                                       {{"type", "string"},
                                        {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}})}};
    if (kind == "enum") {
        // Must come before the maximum below: size() is unsigned, so size() - 1 would wrap round
        // on an empty list. With three names, the integers 0 to 2 are accepted beside the names.
        if (enumValues.empty()) return {{"type", "integer"}};
        return {{"oneOf",
                 Json::array(
                     {{{"enum", enumValues}},
                      {{"type", "integer"}, {"minimum", 0}, {"maximum", enumValues.size() - 1}}})}};
    }
    // rfind with position 0 is a prefix test. "component:Door" gives the description "path of an
    // object with Door"; the schema itself checks only for a string or null.
    if (kind == "object" || kind.rfind("component:", 0) == 0)
        return {{"type", {"string", "null"}},
                {"description",
                 kind == "object" ? "object path" : "path of an object with " + kind.substr(10)}};
    if (kind == "binding")
        return {{"type", {"object", "null"}},
                {"required", {"target", "behaviour", "operation"}},
                {"properties",
                 {{"target", {{"type", "string"}}},
                  {"behaviour", {{"type", "string"}}},
                  {"operation", {{"type", "string"}}},
                  {"argument", Json::object()}}}};
    // "array:vec2" recurses with "vec2". The enum names are passed on so that "array:enum" checks
    // each item against them.
    if (kind.rfind("array:", 0) == 0)
        return {{"type", "array"}, {"items", schemaOfKind(kind.substr(6), enumValues)}};
    if (kind.rfind("record:", 0) == 0) return {{"type", "object"}, {"description", kind.substr(7)}};
    return Json::object();
}

// What a template's offer writes: "[Child/...]Type.field", {"to": ..., "text": "... {} ..."},
// or a list of those.
Json offerTargets() {
    Json target = {
        {"oneOf",
         {{{"type", "string"}},
          {{"type", "object"},
           {"required", {"to", "text"}},
           {"properties", {{"to", {{"type", "string"}}}, {"text", {{"type", "string"}}}}},
           {"additionalProperties", false}}}}};
    // An empty list is refused, and lists don't nest, since each item must be a single target.
    return {{"oneOf", {target, {{"type", "array"}, {"minItems", 1}, {"items", target}}}}};
}

} // namespace

Json contentSchema(const TypeRegistry& registry) {
    Json components = Json::array();
    for (const auto& [name, info] : registry.all()) {
        // A type without a create function gets no branch, so no component entry can name it.
        if (!info.create) continue;
        Json props = {{"type", {{"const", name}}}, {"enabled", {{"type", "boolean"}}}};
        // Writes into the same map as "type" and "enabled", so a field with either name would
        // replace that entry.
        for (const FieldInfo& f : info.fields)
            props[f.name] = schemaOfKind(f.kind, f.enumValues);
        components.push_back({{"type", "object"},
                              {"required", {"type"}},
                              {"properties", props},
                              {"additionalProperties", false}});
    }
    Json object = {{"type", "object"},
                   {"properties",
                    {{"name", {{"type", "string"}, {"pattern", "^[^/]+$"}}},
                     {"template", {{"type", "string"}}},
                     {"tag", {{"type", "string"}}},
                     {"layer", {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}},
                     {"active", {{"type", "boolean"}}},
                     {"position", numberArray(2, 3)},
                     {"rotation", {{"type", "number"}}},
                     {"scale", numberArray(2, 3)},
                     {"components", {{"type", "array"}, {"items", {{"oneOf", components}}}}},
                     {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}},
                     {"offers", {{"type", "object"}, {"additionalProperties", offerTargets()}}}}},
                   // Any other setting is one the object's template offers.
                   {"additionalProperties", {{"description", "a setting the template offers"}}}};
    // The key "object" under $defs is what every "#/$defs/object" reference resolves to, including
    // the one in children, so they must be renamed together.
    return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
            {"title", "Pawhouse scene or template"},
            {"$defs", {{"object", object}}},
            {"oneOf",
             Json::array(
                 {{{"type", "object"},
                   {"required", {"objects"}},
                   {"properties",
                    {{"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}}},
                  {{"$ref", "#/$defs/object"}}})}};
}

} // namespace paw
