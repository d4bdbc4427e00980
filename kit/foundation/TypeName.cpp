#include "kit/foundation/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace kit {

namespace {

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

std::string demangled(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, FreeDeleter> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status));
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

std::string unqualifiedTypeName(const std::type_info& type) {
  const std::string name = demangled(type.name());
  // The last "::" outside template arguments, parameter lists and lambda names ends the
  // qualification: "(anonymous namespace)::Row" and "Box<ns::Item>" both count right.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if ((c == '>' || c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return name.substr(start);
}

}  // namespace kit
