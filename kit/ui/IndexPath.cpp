/*
 * Formats an index path as "{section, row}", so section 1, row 4 gives "{1, 4}".
 */
#include "kit/ui/IndexPath.h"

namespace kit {

std::string describe(const IndexPath& indexPath) {
  return "{" + std::to_string(indexPath.section) + ", " + std::to_string(indexPath.row) + "}";
}

}  // namespace kit
