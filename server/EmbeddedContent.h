#pragma once
// The sample content files (content/*.json), compiled into the library.

#include <string_view>
#include <vector>

namespace mirthly::server {

struct EmbeddedFile {
  std::string_view name;  // file name, e.g. "jokes.json"
  std::string_view text;  // the file's UTF-8 text
};

std::vector<EmbeddedFile> embeddedContentFiles();

}  // namespace mirthly::server
