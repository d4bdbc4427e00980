/*
 * Converts between nlohmann JSON values and libplist nodes in both directions, recursing with a
 * depth cap of 256. Writing builds a node tree with toNode, which fails with nullptr on a null or
 * on text holding a NUL, then serialises the tree to XML for an atomic file write. Reading first
 * screens the raw bytes for NUL characters, because the library would abort on them. It then
 * parses the bytes, as XML only or also as binary for files, and walks the tree with toJson, which
 * fails on invalid UTF-8 or unknown node kinds. Library-owned nodes and strings live in
 * unique_ptrs with matching deleters.
 */
#include "kit/foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Strings.h"

namespace kit::plist {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr double kDateEpochOffset = 978307200.0;
// Deeper documents are refused rather than risking the stack on a hostile file.
constexpr int kMaxDepth = 256;

// Frees a whole tree; a child released into its parent is freed along with the parent.
struct NodeDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

struct CharsDeleter {
  void operator()(char* text) const { std::free(text); }
};
using Chars = std::unique_ptr<char, CharsDeleter>;

// The format's text cannot hold NUL; writing it would silently cut the text there.
bool hasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The property-list node of `value`; nullptr when it (or anything inside it) has no form.
Node toNode(const Json& value, int depth) {
  if (depth > kMaxDepth) {
    return nullptr;
  }
  switch (value.type()) {
    case Json::value_t::object: {
      Node dict(plist_new_dict());
      for (const auto& [key, item] : value.items()) {
        if (hasNul(key)) {
          // Returning destroys dict with the items already added, so a failure part-way leaks
          // nothing.
          return nullptr;
        }
        Node child = toNode(item, depth + 1);
        if (!child) {
          return nullptr;
        }
        plist_dict_set_item(dict.get(), key.c_str(), child.release());
      }
      return dict;
    }
    case Json::value_t::array: {
      Node array(plist_new_array());
      for (const auto& item : value) {
        Node child = toNode(item, depth + 1);
        if (!child) {
          return nullptr;
        }
        plist_array_append_item(array.get(), child.release());
      }
      return array;
    }
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      return hasNul(text) ? nullptr : Node(plist_new_string(text.c_str()));
    }
    case Json::value_t::boolean:
      return Node(plist_new_bool(value.get<bool>() ? 1 : 0));
    case Json::value_t::number_integer:
      // The format's integers are signed, but this library only builds them from uint64.
      return Node(plist_new_uint(static_cast<uint64_t>(value.get<int64_t>())));
    case Json::value_t::number_unsigned:
      return Node(plist_new_uint(value.get<uint64_t>()));
    case Json::value_t::number_float:
      return Node(plist_new_real(value.get<double>()));
    case Json::value_t::binary: {
      const auto& bytes = value.get_binary();
      return Node(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    default:  // null, discarded
      return nullptr;
  }
}

std::optional<Json> toJson(plist_t node, int depth) {
  if (node == nullptr || depth > kMaxDepth) {
    return std::nullopt;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
      Json object = Json::object();
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      if (it == nullptr) {
        return object;
      }
      std::optional<Json> result = object;
      for (;;) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &rawKey, &item);
        // The key is owned by Chars at once, so it is freed on every path, the breaks included.
        Chars key(rawKey);
        if (item == nullptr) {
          break;
        }
        std::optional<Json> child = toJson(item, depth + 1);
        // One bad child or key fails the whole dictionary. The loop breaks instead of returning so
        // that the iterator is still freed below.
        if (!child || !key || !isValidUtf8(key.get())) {
          result = std::nullopt;
          break;
        }
        (*result)[key.get()] = std::move(*child);
      }
      std::free(it);
      return result;
    }
    case PLIST_ARRAY: {
      Json array = Json::array();
      const uint32_t count = plist_array_get_size(node);
      for (uint32_t i = 0; i < count; ++i) {
        std::optional<Json> child = toJson(plist_array_get_item(node, i), depth + 1);
        if (!child) {
          return std::nullopt;
        }
        array.push_back(std::move(*child));
      }
      return array;
    }
    case PLIST_STRING: {
      // Read with its length: the library asserts when the text holds a NUL.
      uint64_t length = 0;
      const char* chars = plist_get_string_ptr(node, &length);
      if (chars == nullptr) {
        // A string node with no text pointer reads as empty text.
        return Json(std::string());
      }
      std::string text(chars, length);
      if (hasNul(text) || !isValidUtf8(text)) {
        return std::nullopt;
      }
      return Json(std::move(text));
    }
    case PLIST_BOOLEAN: {
      uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return Json(flag != 0);
    }
    case PLIST_UINT: {
      uint64_t bits = 0;
      plist_get_uint_val(node, &bits);
      // Cast to signed so values written from negative integers come back unchanged; a stored
      // value above INT64_MAX reads as negative.
      return Json(static_cast<int64_t>(bits));
    }
    case PLIST_UID: {
      uint64_t bits = 0;
      plist_get_uid_val(node, &bits);
      return Json(bits);
    }
    case PLIST_REAL: {
      double real = 0.0;
      plist_get_real_val(node, &real);
      return Json(real);
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
      // A null data pointer yields an empty binary value instead of a range built from null.
      return Json::binary(std::vector<std::uint8_t>(begin, begin + (bytes ? length : 0)));
    }
    case PLIST_DATE: {
      // Dates have no JSON form: they read as seconds since 1970.
      int32_t seconds = 0;
      int32_t micros = 0;
      plist_get_date_val(node, &seconds, &micros);
      // For example, 0 seconds and 500000 microseconds give 978307200.5.
      return Json(kDateEpochOffset + seconds + micros / 1e6);
    }
    default:
      return std::nullopt;
  }
}

// Big-endian unsigned integer of `size` bytes at `at`; false when it does not fit in `bytes`.
bool readBigEndian(std::string_view bytes, uint64_t at, uint64_t size, uint64_t& value) {
  // The subtraction form avoids overflow in at + size: with 10 bytes, at 8 and size 4, 4 > 2
  // refuses.
  if (size == 0 || size > 8 || at > bytes.size() || size > bytes.size() - at) {
    return false;
  }
  value = 0;
  for (uint64_t i = 0; i < size; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return true;
}

// Whether the text object (ASCII or UTF-16) at `at` of a binary list holds no NUL.
bool binaryTextIsClean(std::string_view bytes, uint64_t at) {
  const auto marker = static_cast<unsigned char>(bytes[at]);
  const unsigned kind = marker >> 4;
  if (kind != 0x5 && kind != 0x6) {
    return true;
  }
  // The low nibble is the length in units. 0x0f means the length follows as an integer object
  // whose marker 0x1n gives 2^n bytes, so 0x11 means a 2-byte length and start moves past 3 bytes.
  uint64_t count = marker & 0x0f;
  uint64_t start = at + 1;
  if (count == 0x0f) {
    uint64_t intMarker = 0;
    if (!readBigEndian(bytes, start, 1, intMarker) || (intMarker >> 4) != 0x1 ||
        (intMarker & 0x0f) > 3) {
      return false;
    }
    const uint64_t size = uint64_t{1} << (intMarker & 0x0f);
    if (!readBigEndian(bytes, start + 1, size, count)) {
      return false;
    }
    start += 1 + size;
  }
  const uint64_t unit = kind == 0x6 ? 2 : 1;
  // Bytes left after start, floored at zero, divided by the unit size: 10 bytes left allow at most
  // 5 UTF-16 units.
  if (count > (bytes.size() - std::min<uint64_t>(start, bytes.size())) / unit) {
    return false;
  }
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t code = 0;
    // Cannot fail, because the bound above keeps every unit inside the buffer.
    readBigEndian(bytes, start + i * unit, unit, code);
    if (code == 0) {
      return false;
    }
  }
  return true;
}

// The library asserts (and so ends the process) when a key or a text holds a NUL, so such
// documents are refused before it parses them. XML allows no NUL character anywhere; a binary
// list is checked text object by text object through its offset table.
bool freeOfNul(std::string_view bytes) {
  static constexpr std::string_view kBinaryMagic = "bplist";
  if (bytes.substr(0, kBinaryMagic.size()) != kBinaryMagic) {
    return bytes.find('\0') == std::string_view::npos;
  }
  constexpr uint64_t kTrailer = 32;
  // Needs at least the magic, two version bytes and the 32-byte trailer.
  if (bytes.size() < kBinaryMagic.size() + 2 + kTrailer) {
    return false;
  }
  const uint64_t trailer = bytes.size() - kTrailer;
  uint64_t offsetSize = 0;
  uint64_t objects = 0;
  uint64_t table = 0;
  // Reads the offset width at trailer byte 6, the object count at 8 and the table position at 24.
  // The table must start before the trailer and have room for every offset.
  if (!readBigEndian(bytes, trailer + 6, 1, offsetSize) ||
      !readBigEndian(bytes, trailer + 8, 8, objects) ||
      !readBigEndian(bytes, trailer + 24, 8, table) || offsetSize == 0 || offsetSize > 8 ||
      table > trailer || objects > (trailer - table) / offsetSize) {
    return false;
  }
  for (uint64_t i = 0; i < objects; ++i) {
    uint64_t offset = 0;
    // Cannot fail, because the count check keeps the whole table before the trailer.
    readBigEndian(bytes, table + i * offsetSize, offsetSize, offset);
    // Refusing offsets at or past the trailer also keeps bytes[at] in binaryTextIsClean within
    // range.
    if (offset >= trailer || !binaryTextIsClean(bytes, offset)) {
      return false;
    }
  }
  return true;
}

std::optional<Json> parse(std::string_view bytes, bool xmlOnly) {
  // Empty input, input too long for the library's 32-bit length, or any NUL found by the screen
  // yields nullopt before the library sees it.
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max() || !freeOfNul(bytes)) {
    return std::nullopt;
  }
  plist_t raw = nullptr;
  const auto length = static_cast<uint32_t>(bytes.size());
  if (xmlOnly) {
    plist_from_xml(bytes.data(), length, &raw);
  } else {
    plist_from_memory(bytes.data(), length, &raw);
  }
  // A failed parse leaves raw null, which toJson turns into nullopt.
  Node root(raw);
  return toJson(root.get(), 0);
}

}  // namespace

std::optional<std::string> toXml(const Json& value) {
  Node root = toNode(value, 0);
  if (!root) {
    return std::nullopt;
  }
  char* raw = nullptr;
  uint32_t length = 0;
  // The buffer is taken over by xml below; a null buffer means serialising failed.
  plist_to_xml(root.get(), &raw, &length);
  Chars xml(raw);
  if (!xml) {
    return std::nullopt;
  }
  return std::string(xml.get(), length);
}

std::optional<Json> fromXml(std::string_view xml) { return parse(xml, true); }

bool writeToFile(const Json& value, const std::filesystem::path& path) {
  // Only containers are written; a bare scalar fails before any conversion.
  if (!value.is_array() && !value.is_object()) {
    return false;
  }
  const std::optional<std::string> xml = toXml(value);
  return xml && files::writeAtomically(path, *xml);
}

std::optional<Json> readFromFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = files::readBytes(path);
  if (!bytes) {
    return std::nullopt;
  }
  return parse(*bytes, false);
}

}  // namespace kit::plist
