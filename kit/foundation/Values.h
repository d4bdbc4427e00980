#pragma once
// JSON records and the value conversions the app reads them with.
//
// Only the forward declarations of nlohmann::json are included here, so the many headers that
// mention a record stay cheap to compile; a source that builds or reads JSON values includes
// <nlohmann/json.hpp> itself.
//
// Records are JSON objects held by reference. Never read one with operator[]: on a const object a
// missing key is undefined behaviour and on a mutable one it inserts a null. Use lookup() or the
// key overloads below, which keep "missing" apart from JSON null.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kit {

using Json = nlohmann::json;
using Record = std::shared_ptr<Json>;

// A new record holding an empty object, or `value`.
Record makeRecord();
Record makeRecord(Json value);
// A new record holding a deep copy of `record`; a null record gives an empty object.
Record mutableCopy(const Record& record);

// The value under `key`, or nullptr when `object` is not an object or has no such key.
const Json* lookup(const Json& object, std::string_view key);
const Json* lookup(const Record& record, std::string_view key);

// Numeric readings, lenient as the server's records need: numbers convert (reals truncate toward
// zero for the integer forms), text reads its leading number after leading blanks ("7abc" → 7,
// " 12" → 12, "abc" → 0), true → 1, false → 0, null / missing / arrays / objects → 0.
int intValue(const Json* value);
long long integerValue(const Json* value);
float floatValue(const Json* value);
double doubleValue(const Json* value);
// true for true, non-zero numbers and text that starts (after blanks and an optional sign and
// zeros) with a non-zero digit or with "Y"/"y"/"T"/"t"; false otherwise (null / missing: NO).
bool boolValue(const Json* value);

int intValue(const Record& record, std::string_view key);
long long integerValue(const Record& record, std::string_view key);
float floatValue(const Record& record, std::string_view key);
double doubleValue(const Record& record, std::string_view key);
bool boolValue(const Record& record, std::string_view key);

// "%@" rendering: integers in decimal, reals in shortest form (0.5 → "0.5", 1.0 → "1"), text
// unchanged, true → "1", false → "0", JSON null → "<null>", missing (nullptr) → "(null)";
// arrays and objects as compact JSON.
std::string describe(const Json* value);
std::string describe(const Json& value);
std::string describe(const Record& record, std::string_view key);

// Text under `key` when it is a string; "" otherwise (missing, null, number...).
std::string stringValue(const Record& record, std::string_view key);

}  // namespace kit
