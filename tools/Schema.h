// A JSON Schema of scene and template files, generated from the type registry, so that
// editors can check content while it is written.
#pragma once

#include "core/Reflect.h"

namespace paw {

Json contentSchema(const TypeRegistry& registry);

} // namespace paw
