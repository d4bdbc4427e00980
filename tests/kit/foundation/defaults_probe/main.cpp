// defaults_probe set KEY VALUE | defaults_probe get KEY
// Writes or prints one text value of the standard user defaults, as a separate process would.
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "kit/foundation/UserDefaults.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "set") == 0) {
    kit::UserDefaults::standard().setString(argv[2], argv[3]);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "get") == 0) {
    const auto value = kit::UserDefaults::standard().objectForKey(argv[2]);
    if (!value) {
      return 3;
    }
    std::printf("%s", kit::describe(*value).c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: defaults_probe set KEY VALUE | get KEY\n");
  return 2;
}
