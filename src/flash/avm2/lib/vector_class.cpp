// Vector.<T>: typed, optionally fixed-length arrays.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

AVM2_NATIVES(vector_class) { (void)registry; }

}  // namespace flash::avm2
