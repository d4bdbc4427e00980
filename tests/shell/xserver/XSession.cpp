/*
 * Starts a private X session for tests and answers questions about it: an Xvfb server on the first
 * free display, an openbox window manager, and a dock panel whose strut takes a strip off the
 * bottom of the work area. The constructor runs these in order, each only if the one before
 * succeeded, and fail keeps the first reason. startServer opens connection_, through which every
 * later step and query reads properties or sends requests. The destructor closes it, stops the
 * window manager before the server and removes the session folder.
 */
#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// The test process's own environment, appended to each child's after the entries passed in.
extern char** environ;

namespace mirthly::shell {

namespace {

// Seconds the server and the window manager get to start on a loaded machine.
constexpr double kStartSeconds = 60;

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// The 32-bit values of a property, empty when it is not set.
std::vector<long> cardinals(Display* d, ::Window window, const char* name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  // Reads at most 64 32-bit items from offset 0 without deleting the property; Xlib returns
  // format-32 data as an array of long, hence the cast below, and any other format leaves the
  // result empty.
  if (XGetWindowProperty(d, window, atom(d, name), 0, 64, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

std::string tail(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  // Keeps error messages short: a 5000-character log gives its last 2000 characters, from index
  // 3000 on.
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

XSession::XSession(int width, int height, int panelHeight) {
  char pattern[] = "/tmp/mirthly-xsession-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    fail("cannot make a folder for the session");
    return;
  }
  dir_ = pattern;
  if (startServer(width, height) && startWindowManager()) startPanel(width, height, panelHeight);
}

XSession::~XSession() {
  if (connection_ != nullptr) XCloseDisplay(connection_);
  stop(windowManager_);
  stop(server_);
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

void XSession::fail(const std::string& why) {
  if (error_.empty()) error_ = why;
}

pid_t XSession::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::filesystem::path& log, int passFd) {
  // Everything the child needs is made before fork: after it, only exec.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment(env);
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // Both descriptors are close-on-exec; the dup2 calls below give the child copies on 0, 1 and 2
  // without that flag, so only those survive exec.
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Ends with the test process, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test process died between fork and prctl the signal would never come; a changed
    // parent id shows this, and the child quits.
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // The display pipe was made close-on-exec; clearing the flag lets Xvfb inherit its write end.
    if (passFd >= 0) fcntl(passFd, F_SETFD, 0);  // kept open across exec
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (out >= 0) close(out);
  if (in >= 0) close(in);
  return pid;
}

bool XSession::startServer(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    fail("cannot make a pipe");
    return false;
  }
  // -displayfd: the server takes the first free display number and writes it to the pipe.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset"},
                  {}, dir_ / "Xvfb.log", fds[1]);
  // The parent drops its write end so that, if Xvfb exits without writing, read sees end of file
  // and the loop stops.
  close(fds[1]);
  std::string number;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
  // Reads one byte at a time up to the newline, e.g. "1\n" gives display ":1"; poll waits at most
  // 100 ms, so the deadline is checked often.
  while (std::chrono::steady_clock::now() < deadline && server_ > 0) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    fail("Xvfb did not start (is the xvfb package installed?): " + tail(dir_ / "Xvfb.log"));
    return false;
  }
  display_ = ":" + number;
  connection_ = XOpenDisplay(display_.c_str());
  if (connection_ == nullptr) {
    fail("cannot connect to Xvfb at " + display_);
    return false;
  }
  return true;
}

bool XSession::startWindowManager() {
  const std::filesystem::path config = dir_ / "config";
  std::filesystem::create_directories(config);
  windowManager_ = spawn({"/usr/bin/openbox", "--sm-disable"},
                         {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + config.string(),
                          "XDG_CACHE_HOME=" + (dir_ / "cache").string(), "HOME=" + dir_.string()},
                         dir_ / "openbox.log", -1);
  // A window manager names itself on the root window as it starts, and announces the work area
  // once it manages windows: a panel mapped before then may never be managed.
  const ::Window root = DefaultRootWindow(connection_);
  const bool started = waitFor(
      [&] {
        return !cardinals(connection_, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty() &&
               workArea().width > 0;
      },
      kStartSeconds);
  if (!started) {
    fail("openbox did not start (is the openbox package installed?): " +
         tail(dir_ / "openbox.log"));
  }
  return started;
}

bool XSession::startPanel(int width, int height, int panelHeight) {
  Display* d = connection_;
  const ::Window root = DefaultRootWindow(d);
  // The panel covers the bottom panelHeight rows of the whole screen, e.g. rows 1050 to 1079 of a
  // 1920 × 1080 screen.
  const ::Window panel =
      XCreateSimpleWindow(d, root, 0, height - panelHeight, static_cast<unsigned>(width),
                          static_cast<unsigned>(panelHeight), 0, 0, 0x404040);
  const long dock = static_cast<long>(atom(d, "_NET_WM_WINDOW_TYPE_DOCK"));
  XChangeProperty(d, panel, atom(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dock), 1);
  // left, right, top, bottom, then the start and end of each side's span.
  const long strut[12] = {0, 0, 0, panelHeight, 0, 0, 0, 0, 0, 0, 0, width - 1};
  XChangeProperty(d, panel, atom(d, "_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 12);
  XChangeProperty(d, panel, atom(d, "_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 4);
  const PixelRect expected{0, 0, width, height - panelHeight};
  // Mapped again every second until the work area leaves it out, in case the window manager
  // was still settling when the first request came.
  int polls = 0;
  const bool reserved = waitFor(
      [&] {
        // waitFor polls every 10 ms, so every hundredth poll, starting with the first, comes about
        // once a second.
        if (polls++ % 100 == 0) {
          XMapWindow(d, panel);
          XSync(d, False);
        }
        return workArea() == expected;
      },
      kStartSeconds);
  if (!reserved) {
    const PixelRect area = workArea();
    fail("the panel's strut did not reach the work area, which is " + std::to_string(area.x) +
         ", " + std::to_string(area.y) + ", " + std::to_string(area.width) + " × " +
         std::to_string(area.height) + ": " + tail(dir_ / "openbox.log"));
    return false;
  }
  return true;
}

PixelRect XSession::workArea() const {
  const std::vector<long> area =
      cardinals(connection_, DefaultRootWindow(connection_), "_NET_WORKAREA", XA_CARDINAL);
  // _NET_WORKAREA holds x, y, width and height for each desktop; the first four belong to desktop
  // 0, and an unset property gives an empty rect.
  if (area.size() < 4) return {};
  return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
          static_cast<int>(area[3])};
}

PixelRect XSession::frameOf(XWindow window) const {
  Display* d = connection_;
  const ::Window root = DefaultRootWindow(d);
  ::Window top = window;
  // Climbs the parent chain to the child of the root, which is the window manager's frame once the
  // window has been reparented, or the window itself before that.
  for (;;) {
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, top, &rootReturn, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  XWindowAttributes a{};
  XGetWindowAttributes(d, top, &a);
  int x = 0, y = 0;
  ::Window child = 0;
  // Starting at minus the border width reaches the outer corner; e.g. a border of 1 around 800 ×
  // 600 gives an 802 × 602 frame.
  XTranslateCoordinates(d, top, root, -a.border_width, -a.border_width, &x, &y, &child);
  return {x, y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

PixelRect XSession::contentsOf(XWindow window) const {
  Display* d = connection_;
  XWindowAttributes a{};
  XGetWindowAttributes(d, window, &a);
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

bool XSession::isFramed(XWindow window) const {
  const std::vector<long> extents =
      cardinals(connection_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // Framed needs both the window manager's declared extents (left, right, top, bottom) to be
  // non-zero and a real frame window around the contents.
  const bool sized = extents.size() == 4 && extents[0] + extents[1] + extents[2] + extents[3] > 0;
  return sized && !(frameOf(window) == contentsOf(window));
}

void XSession::moveFrame(XWindow window, int x, int y) const {
  Display* d = connection_;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = atom(d, "_NET_MOVERESIZE_WINDOW");
  e.xclient.format = 32;
  // North-west gravity (the frame's corner), x and y given, from a pager (a member's tool).
  e.xclient.data.l[0] = NorthWestGravity | (1 << 8) | (1 << 9) | (2 << 12);
  // Bits 10 and 11, for width and height, stay clear, so only the position changes.
  e.xclient.data.l[1] = x;
  e.xclient.data.l[2] = y;
  // Requests to the window manager go to the root window with the substructure masks, where the
  // window manager listens.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
}

bool XSession::waitFor(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    // Past the deadline the condition gets one last check, so a state reached during the final
    // sleep still counts.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void XSession::stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs; a match means it has ended and is reaped.
  const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10);
  if (!ended) {
    // After 10 seconds the child is killed outright and waited for with no limit.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  pid = -1;
}

}  // namespace mirthly::shell
