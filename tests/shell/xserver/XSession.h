#pragma once
// A desktop of a test's own, as a member's is: an X server (Xvfb) on a display number no one else
// uses, a window manager (openbox) that frames windows, and a panel along the bottom that
// reserves its height (a dock window with a strut), so the work area the window manager
// announces leaves it out. Whatever it starts ends with it, and with the test process should
// that end first. Each wait is bounded only as a safety net, many times the usual time.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/PhoneViewport.h"

// Xlib's own types, without its macros (None, Status, Bool) in every file that includes this.
struct _XDisplay;

namespace mirthly::shell {

// An X window's id.
using XWindow = unsigned long;

class XSession {
 public:
  // A screen of `width` × `height` pixels with a panel `panelHeight` pixels high at its bottom.
  XSession(int width, int height, int panelHeight);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // False, with what went wrong, when the desktop could not be set up.
  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }
  // The test's own connection to the server.
  _XDisplay* connection() const { return connection_; }

  // The work area the window manager announces (_NET_WORKAREA); empty when none.
  PixelRect workArea() const;
  // The frame the window manager put around the top-level `window` (its outermost ancestor
  // below the root), on the root; the window itself when it has none.
  PixelRect frameOf(XWindow window) const;
  // Where the window's contents lie on the root.
  PixelRect contentsOf(XWindow window) const;
  // Whether the window manager has framed `window`: reparented it and told its frame's size.
  bool isFramed(XWindow window) const;
  // Asks the window manager to move `window`'s frame to (x, y), as a member dragging its title
  // bar or a pager would.
  void moveFrame(XWindow window, int x, int y) const;

  // Polls `done` every 10 ms until it holds or `seconds` have passed; its last answer.
  static bool waitFor(const std::function<bool()>& done, double seconds);

 private:
  pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::filesystem::path& log, int passFd);
  bool startServer(int width, int height);
  bool startWindowManager();
  bool startPanel(int width, int height, int panelHeight);
  void fail(const std::string& why);
  static void stop(pid_t& pid);

  std::filesystem::path dir_;
  std::string display_;
  _XDisplay* connection_ = nullptr;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string error_;
};

}  // namespace mirthly::shell
