/*
 * Computes SHA-256 with GLib's checksum helper, copies the hex into a std::string and frees GLib's
 * buffer.
 */
#include "kit/media/Digest.h"

#include <glib.h>

namespace kit {

std::string sha256Hex(std::string_view bytes) {
  gchar* hex = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string result(hex);
  g_free(hex);
  return result;
}

}  // namespace kit
