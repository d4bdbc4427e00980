#include "shell/MirthlyShell.h"

#include <memory>
#include <optional>

#include "app/AppDelegate.h"
#include "common/AppConfiguration.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/ImageDecodeQueue.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/VideoPlayer.h"
#include "kit/net/Reachability.h"
#include "kit/services/Configuration.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "shell/AlbumSeed.h"
#include "shell/BrowserOpener.h"
#include "shell/DemoHosts.h"
#include "shell/DesktopWindow.h"
#include "shell/HeadlessTour.h"
#include "shell/ShellOptions.h"
#include "shell/TourScript.h"

namespace mirthly::shell {

int MirthlyShell::run(const std::vector<std::string>& arguments, const Console& out,
                      const Console& err) {
  AppConfiguration::registerKeys();  // before the flags, which may name the app's keys
  kit::Configuration& config = kit::Configuration::shared();
  std::vector<std::string> errors;
  const std::optional<ShellOptions> options = ShellOptions::parse(arguments, config, errors);
  if (!options) {
    for (const std::string& e : errors) err("mirthly: " + e);
    err(ShellOptions::usage());
    return 2;
  }
  if (options->help) {
    out(ShellOptions::usage());
    return 0;
  }

  // A tour that cannot be read stops here, before anything starts.
  std::optional<TourScript> tour;
  if (options->headless) {
    std::string why;
    tour = TourScript::load(options->tour.string(), &why);
    if (!tour) {
      err("mirthly: " + why);
      return 2;
    }
  }

  if (options->home) {
    kit::paths::setHome(*options->home);
    kit::UserDefaults::resetStandardForTesting();
  }
  if (options->seedAlbum) {
    const auto album = kit::PhotoAlbum::shared().folder();
    std::string why;
    const int written = AlbumSeed::fill(album, &why);
    if (!why.empty()) {
      err("mirthly: the photo album " + album.string() + " cannot be filled: " + why);
      return 1;
    }
    if (written > 0)
      out("mirthly: " + std::to_string(written) + " demo pictures in " + album.string());
  }
  if (options->screen) kit::Screen::main().setSize(*options->screen);
  if (options->network) kit::Reachability::setSimulatedStatus(options->network);
  // The tour runs on the manual clock, paced to real time (see HeadlessTour).
  if (options->headless) kit::RunLoop::main().useManualClock();

  std::unique_ptr<DemoHosts> demo;
  if (!options->apiHostGiven()) {
    demo = std::make_unique<DemoHosts>();
    if (!demo->start()) {
      err("mirthly: the demo content server cannot start");
      return 1;
    }
    DemoHosts::pointConfiguration(config, demo->baseUrl(), options->givenKeys);
  }

  // The desktop window opens first, so a missing display is told before the app starts.
  std::unique_ptr<DesktopWindow> desktop;
  BrowserOpener browser;
  kit::Application& app = kit::Application::shared();
  if (!options->headless) {
    desktop = std::make_unique<DesktopWindow>();
    std::string why;
    if (!desktop->open(&why)) {
      err("mirthly: " + why + " (use --headless --tour FILE --out DIR without a display)");
      return 1;
    }
    app.setURLOpener([&browser](const std::string& url) { return browser.open(url); });
    // Videos are heard in the window; the headless tour plays their sound into nothing.
    kit::VideoPlayer::setAudioOutput(true);
  }

  auto delegate = std::make_shared<AppDelegate>();
  app.setDelegate(delegate);
  app.launch();
  app.becomeActive();

  int code = 0;
  if (options->headless) {
    HeadlessTour runner(options->out, out);
    std::string why;
    if (!runner.run(*tour, &why)) {
      err("mirthly: tour " + options->tour.string() + ", " + why);
      code = 1;
    }
  } else {
    code = desktop->run();
  }

  app.resignActive();
  // Pictures still waiting to be decoded are dropped, and those under way stop, so the process
  // ends without decoding what nobody will see.
  kit::ImageDecodeQueue::shared().stop();
  // Let update checks still on their threads come back, then take the app down while the run
  // loop and the services it uses still stand.
  kit::RunLoop::main().runUntil([&delegate] { return delegate->pendingUpdateChecks() == 0; },
                                kShutdownWaitSeconds);
  app.setURLOpener({});
  app.setDelegate(nullptr);
  delegate.reset();
  desktop.reset();
  // The clips' pipelines stop on threads of their own; none may outlive the app.
  kit::VideoPlayer::awaitTeardowns(-1);
  if (demo) demo->stop();
  return code;
}

}  // namespace mirthly::shell
