#pragma once
// A window: the root of a view tree shown on the screen. It owns the touch pipeline of its
// tree, the first responder, the on-screen keyboard's state and the pending layout pass.

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "kit/ui/Screen.h"
#include "kit/ui/TouchDispatcher.h"
#include "kit/ui/View.h"
#include "kit/ui/WindowDamage.h"

namespace kit {

class ViewController;

// Keyboard notifications, posted on the default center when a text input becomes or stops
// being first responder. userInfo: "frameEnd" [x, y, w, h] in window coordinates,
// "frameBegin" likewise, "animationDuration" seconds.
inline constexpr const char* KeyboardWillShowNotification = "KeyboardWillShowNotification";
inline constexpr const char* KeyboardDidShowNotification = "KeyboardDidShowNotification";
inline constexpr const char* KeyboardWillHideNotification = "KeyboardWillHideNotification";
inline constexpr const char* KeyboardDidHideNotification = "KeyboardDidHideNotification";
// Posted with the window as object after its frame changed.
inline constexpr const char* WindowFrameDidChangeNotification = "WindowFrameDidChangeNotification";
// Reads "frameEnd" / "frameBegin" / "animationDuration" of a keyboard notification's userInfo.
Rect keyboardFrameEnd(const Record& userInfo);
Rect keyboardFrameBegin(const Record& userInfo);
double keyboardAnimationDuration(const Record& userInfo);

class Window : public View {
 public:
  explicit Window(const Rect& frame = Screen::main().bounds());
  ~Window() override;
  static std::shared_ptr<Window> create(const Rect& frame = Screen::main().bounds());

  void setFrame(const Rect& frame) override;

  // Loads the root controller's view (synchronously), fills the window with it, shows the window
  // and makes it the application's key window.
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;

  std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  // Replaces the root controller; its view fills the window once the window is visible.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // --- Touches (window coordinates) ---
  // A touch that starts on the shown keyboard belongs to the keyboard (OnScreenKeyboard) for
  // its whole life; every other one goes to the views.
  void sendTouch(TouchPhase phase, Point location, int touchId = 0);
  void sendTouches(TouchPhase phase, const std::vector<TouchInput>& touches);
  TouchDispatcher& touchDispatcher() { return *dispatcher_; }

  // --- First responder and keyboard ---
  std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }
  bool isKeyboardVisible() const { return keyboardVisible_; }
  // (0, H - 216, W, 216) in window coordinates.
  Rect keyboardFrame() const;
  static constexpr double keyboardHeight = 216;
  static constexpr double keyboardAnimationSeconds = 0.25;

  // --- Layout ---
  // Queues one layout pass of the whole tree on the main loop (several requests, one pass).
  void scheduleLayoutPass();
  // Lays out everything that needs it now; nothing when no view asked for layout.
  void layoutPass();

  // --- Drawing ---
  // What the next frame must repaint.
  WindowDamage& damage() { return damage_; }
  // Runs `task` on the main loop once the window's first frame has been painted (on the loop's
  // next turn when it has been already): for work that must not hold up what the member first
  // sees.
  void afterFirstFrame(std::function<void()> task);
  // Told by the renderer each time it has painted the window.
  void framePainted();

  // Modal presentations live here, above the root controller's view, in order, and below any
  // alert on show.
  void attachPresentedView(const std::shared_ptr<View>& view);

 private:
  friend class View;
  void setFirstResponder(const std::shared_ptr<View>& responder);
  void postKeyboard(bool show);
  // Whether the keyboard takes this touch (see sendTouch); a key it was lifted on is pressed.
  bool keyboardTakes(TouchPhase phase, const TouchInput& touch);

  std::shared_ptr<ViewController> rootViewController_;
  std::shared_ptr<TouchDispatcher> dispatcher_;
  std::weak_ptr<View> firstResponder_;
  bool keyboardVisible_ = false;
  // The touches that started on the keyboard and are still down.
  std::set<int> keyboardTouches_;
  bool visible_ = false;
  bool layoutQueued_ = false;
  // Set when a view asks for layout, cleared by a pass.
  bool layoutWanted_ = true;
  WindowDamage damage_{*this};
  bool painted_ = false;
  std::vector<std::function<void()>> afterFirstFrame_;
  // Set while one responder hands over to another, so the keyboard stays up.
  bool switchingResponder_ = false;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace kit
