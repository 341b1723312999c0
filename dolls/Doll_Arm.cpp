#include "dolls/Doll_Arm.h"

namespace paw {

void Doll_Arm::reflect(Reflector<Doll_Arm>&) {}

} // namespace paw
