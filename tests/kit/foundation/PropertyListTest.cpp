/*
 * Tests plist: converting between Json and XML property lists, reading binary lists, and writing
 * files atomically. A write is refused as a whole when the value holds something a property list
 * cannot keep (a null, text with a NUL, or a scalar at the top level), and any earlier file is
 * kept. Reads give nullopt for malformed documents and for a NUL or broken UTF-8 in keys or text.
 */
#include "kit/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/foundation/FileManager.h"
#include "kit/testing/TestHome.h"

namespace kit {
namespace {

// The sample covers an integer beyond 32 bits, a whole-valued real that must stay a real, nesting,
// empty containers and raw bytes.
const Json kSample = {
    {"text", "你好 <&> \"quoted\""},
    {"negative", -5},
    {"big", 5000000000LL},
    {"real", 0.1},
    {"whole real", 2.0},
    {"yes", true},
    {"no", false},
    {"list", Json::array({1, "x", Json::object({{"k", 2.5}})})},
    {"empty", Json::object()},
    {"none", Json::array()},
    {"bytes", Json::binary({0, 200, 10})},
};

TEST(PropertyListTest, RoundTripKeepsValuesAndTypes) {
  const auto xml = plist::toXml(kSample);
  ASSERT_TRUE(xml);
  EXPECT_NE(xml->find("<integer>-5</integer>"), std::string::npos);
  const auto back = plist::fromXml(*xml);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, kSample);
  EXPECT_TRUE(back->at("negative").is_number_integer());
  // The round trip keeps the difference between integers and reals, not just the numeric value.
  EXPECT_TRUE(back->at("whole real").is_number_float());
  EXPECT_TRUE(back->at("yes").is_boolean());
}

TEST(PropertyListTest, NestedNullWritesNothingAndKeepsThePreviousFile) {
  testing::TestHome home;
  const auto file = home.path() / "list.txt";
  const Json list = Json::array({Json::object({{"id", 1}, {"tags", Json::array({1})}})});
  ASSERT_TRUE(plist::writeToFile(list, file));
  const auto before = files::readBytes(file);

  Json withNull = list;
  // A null two levels down still makes the whole document unwritable.
  withNull[0]["tags"].push_back(nullptr);
  EXPECT_EQ(plist::toXml(withNull), std::nullopt);
  EXPECT_FALSE(plist::writeToFile(withNull, file));
  EXPECT_FALSE(plist::writeToFile(Json::object({{"a", nullptr}}), file));
  // Text with NUL would be cut short: refused the same way.
  EXPECT_FALSE(plist::writeToFile(Json::array({std::string("a\0b", 3)}), file));
  EXPECT_EQ(files::readBytes(file), before);
  EXPECT_EQ(plist::readFromFile(file), list);

  // Only arrays and dictionaries make a file.
  EXPECT_FALSE(plist::writeToFile(Json("text"), home.path() / "scalar.txt"));
  EXPECT_FALSE(files::exists(home.path() / "scalar.txt"));
  // No temporary file is left behind by the refused writes.
  for (const auto& path : files::subpaths(home.path())) {
    // Temporary copies have names that start with a dot, so finding no such entry means none was
    // left behind.
    EXPECT_NE(path.filename().string().front(), '.') << path;
  }
}

TEST(PropertyListTest, MalformedInputReadsAsNothing) {
  for (const char* bad :
       {"", "not a plist", "<plist><dict><key>a</key></plist>",
        "<?xml version=\"1.0\"?><plist><array><string>x</array></plist>", "bplist00\xff\xff"}) {
    EXPECT_EQ(plist::fromXml(bad), std::nullopt) << bad;
  }
  testing::TestHome home;
  EXPECT_EQ(plist::readFromFile(home.path() / "missing.plist"), std::nullopt);
}

// A binary list holding the dictionary {key: value}, both as ASCII text objects.
std::string binaryDictionary(const std::string& key, const std::string& value) {
  // The objects are laid out right after the header, and each one's starting offset is recorded
  // for the table that follows them.
  std::string out = "bplist00";
  const auto text = [](const std::string& chars) {
    return std::string(1, static_cast<char>(0x50 | chars.size())) + chars;
  };
  const size_t dict = out.size();
  out += "\xd1\x01\x02";
  const size_t keyAt = out.size();
  out += text(key);
  const size_t valueAt = out.size();
  out += text(value);
  const size_t table = out.size();
  // Each offset is stored as a single byte, so the whole list has to stay under 256 bytes.
  for (size_t offset : {dict, keyAt, valueAt}) out += static_cast<char>(offset);
  out += std::string(6, '\0') + "\x01\x01";
  out += std::string(7, '\0') + "\x03" + std::string(8, '\0') + std::string(7, '\0');
  // The last byte is the table's own offset, also stored as a single byte.
  out += static_cast<char>(table);
  return out;
}

// The key and value are spliced in without escaping, so a NUL or broken bytes reach the parser
// exactly as given.
std::string xmlDictionary(const std::string& key, const std::string& value) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" + key + "</key><string>" +
         value + "</string></dict></plist>";
}

TEST(PropertyListTest, NulOrBrokenUtf8InAKeyOrTextMakesTheDocumentUnreadable) {
  testing::TestHome home;
  const auto file = home.path() / "settings.plist";
  const std::string nul("a\0b", 3);
  struct Case {
    std::string bytes;
    bool readable;
  };
  // Both well-formed forms read back the same dictionary. A NUL in the key or the value, in either
  // form, or invalid UTF-8 in XML text makes the whole read fail.
  const Case cases[] = {
      {xmlDictionary("ab", "xy"), true},     {binaryDictionary("ab", "xy"), true},
      {xmlDictionary("ab", nul), false},     {xmlDictionary(nul, "xy"), false},
      {binaryDictionary("ab", nul), false},  {binaryDictionary(nul, "xy"), false},
      {xmlDictionary("ab", "x\xff"), false}, {xmlDictionary("\xc3", "xy"), false},
  };
  for (const Case& c : cases) {
    // The bytes are printed escaped, so a failure shows which document caused it.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    ASSERT_TRUE(files::writeAtomically(file, c.bytes));
    const auto read = plist::readFromFile(file);
    EXPECT_EQ(read.has_value(), c.readable);
    if (c.readable) {
      EXPECT_EQ(*read, Json({{"ab", "xy"}}));
    }
  }
}

}  // namespace
}  // namespace kit
