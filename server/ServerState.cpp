/*
 * Builds the in-memory state from the sample content, and supplies the publish step and an
 * interruptible sleep for delay faults.
 */
#include "server/ServerState.h"

#include <chrono>

namespace mirthly::server {

ServerState::ServerState(double now) {
  SampleContent content = ContentLibrary::load(now);
  for (ParsedItem& parsed : content.items) {
    for (const auto& [path, recipe] : parsed.images) images.add(path, recipe);
    catalogue.add(std::move(parsed.item));
  }
  catalogue.finishLoading();
  for (Tag& tag : content.tags) catalogue.addTag(std::move(tag));
  for (Member& member : content.members) members.add(std::move(member));
  for (Comment& comment : content.comments) comments.add(std::move(comment));
  comments.finishLoading();
  for (const auto& [path, recipe] : content.images) images.add(path, recipe);
  ImageRecipe defaultAvatar;
  defaultAvatar.scene = "avatar";
  defaultAvatar.width = defaultAvatar.height = 96;
  defaultAvatar.format = ImageRecipe::Format::Png;
  // Registering a 96 by 96 PNG under the default icon path lets the avatars of unknown members
  // resolve to a served image.
  images.add(MemberDirectory::kDefaultIcon, defaultAvatar);
  site = std::move(content.site);
}

double ServerState::now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool ServerState::publish(ParsedItem parsed) {
  // Checking first keeps an item with a duplicate id from adding its pictures to the image host.
  if (catalogue.find(parsed.item.id)) return false;
  for (const auto& [path, recipe] : parsed.images) images.add(path, recipe);
  return catalogue.publish(std::move(parsed.item));
}

void ServerState::say(const std::string& line) const {
  if (console) console(line);
}

bool ServerState::waitFor(double seconds) {
  std::unique_lock lock(waitMutex_);
  // wait_for returns the predicate's value, so the result is true only when the full time passed;
  // nothing resets stopping_, so after stopWaiting every later wait returns false at once.
  return !waitDone_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [this] { return stopping_; });
}

void ServerState::stopWaiting() {
  {
    std::lock_guard lock(waitMutex_);
    // Set under the mutex so a waiter between its check and its sleep cannot miss the
    // notification.
    stopping_ = true;
  }
  waitDone_.notify_all();
}

}  // namespace mirthly::server
