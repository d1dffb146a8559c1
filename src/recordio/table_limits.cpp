#include "recordio/table_limits.h"

#include "core/fmt.h"

namespace dz::recordio {

core::Error TooManyRowsError() { return core::Errorf("table too large: more than %d rows", kMaxTableRows); }

core::Error TooManyCellBytesError() {
  return core::Errorf("table too large: more than %d MiB of cells", kMaxTableBytes >> 20);
}

}  // namespace dz::recordio
