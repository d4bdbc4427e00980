#pragma once
// Readable names of C++ types, for the view tree dump, logs and class-name lookups.

#include <string>
#include <typeinfo>

namespace kit {

// The demangled name of `type` without the namespaces and enclosing classes it sits in
// ("FeedCell" for mirthly::FeedCell); template arguments stay whole ("Box<mirthly::Item>").
// The compiler's own name when it cannot be demangled.
std::string unqualifiedTypeName(const std::type_info& type);

}  // namespace kit
