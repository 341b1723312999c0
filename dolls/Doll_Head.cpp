#include "dolls/Doll_Head.h"

namespace paw {

void Doll_Head::reflect(Reflector<Doll_Head>&) {}

} // namespace paw
