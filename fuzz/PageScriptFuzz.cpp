// A page's script (inline, onclick, or a "javascript:" link) run in the page's engine. As a page
// runs all its scripts in one engine, one engine takes a hundred inputs before a fresh one
// starts: starting the engine costs several times more than most scripts.
//
// libFuzzer flags: -detect_leaks=0
// What a script keeps (globals, strings, the engine's garbage not yet collected) stays in the
// engine for the next input, so nearly every run ends with more allocated than freed; libFuzzer
// would then run the input again and scan the whole heap, three quarters of the time. Leaks are
// still found: the leak check at exit reports whatever the run left unreachable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/web/PageScript.h"

namespace {

class Host : public kit::PageScriptHost {
 public:
  std::string title;
  std::string scriptPageTitle() override { return title; }
  void scriptSetPageTitle(const std::string& t) override { title = t; }
  std::string scriptPageURL() override { return "http://example.test/page.html?a=1#b"; }
  void scriptNavigate(const std::string&) override {}
  void scriptReload() override {}
  std::string scriptUserAgent() override { return "Fuzz"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kInputsPerEngine = 100;
  static Host host;
  static std::unique_ptr<kit::PageScript> script;
  static int served = 0;
  if (!script || ++served >= kInputsPerEngine) {
    script.reset();
    host.title.clear();
    script = std::make_unique<kit::PageScript>(host);
    served = 0;
  }
  const std::string source(reinterpret_cast<const char*>(data), size);
  (void)script->evaluate(source, "fuzz");
  (void)script->evaluate("document.title", "fuzz");
  return 0;
}
