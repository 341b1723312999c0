#include "dolls/Doll_Face.h"

namespace paw {

void Doll_Face::reflect(Reflector<Doll_Face>&) {}

} // namespace paw
