/*
 * Checks that unqualifiedTypeName removes namespace and enclosing-class prefixes from the
 * outermost name of a std::type_info, while template arguments keep their full qualification.
 */
#include "kit/foundation/TypeName.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace outer::inner {
struct Item {};
template <typename T>
struct Box {};
struct Holder {
  struct Nested {};
};
}  // namespace outer::inner

namespace {
struct Local {};
}  // namespace

struct GlobalThing {};

namespace kit {
namespace {

TEST(TypeNameTest, DropsOnlyTheQualificationOfTheOutermostName) {
  struct Case {
    const std::type_info& type;
    const char* expected;
  };
  // Expected strings follow the demangled spelling, including the anonymous-namespace marker and
  // the space between closing angle brackets; Holder::Nested loses its enclosing class too.
  const Case cases[] = {
      {typeid(GlobalThing), "GlobalThing"},
      {typeid(outer::inner::Item), "Item"},
      {typeid(outer::inner::Holder::Nested), "Nested"},
      {typeid(Local), "Local"},
      {typeid(outer::inner::Box<outer::inner::Item>), "Box<outer::inner::Item>"},
      {typeid(outer::inner::Box<outer::inner::Box<Local>>),
       "Box<outer::inner::Box<(anonymous namespace)::Local> >"},
      {typeid(int), "int"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unqualifiedTypeName(c.type), c.expected) << c.type.name();
  }
}

}  // namespace
}  // namespace kit
