/*
 * Keeps comments by id, plus one list of ids per item ordered newest first. Start-up comments go
 * in through add() and then one finishLoading() call; after that, write() keeps the order by
 * putting each new comment at the front of its item's list.
 */
#include "server/CommentBook.h"

#include <algorithm>

#include "server/PageRange.h"

namespace mirthly::server {

void CommentBook::add(Comment comment) {
  const long long id = comment.id;
  const long long item = comment.itemId;
  // A non-positive or already stored id drops the comment, so no id enters an item's list twice.
  // Loading ids 4 and 9 leaves nextId_ at 10, so write() never reuses a loaded id.
  if (id <= 0 || !comments_.emplace(id, std::move(comment)).second) return;
  byItem_[item].push_back(id);
  nextId_ = std::max(nextId_, id + 1);
}

void CommentBook::finishLoading() {
  for (auto& [item, ids] : byItem_) {
    std::sort(ids.begin(), ids.end(), [this](long long a, long long b) {
      const Comment& x = comments_.at(a);
      const Comment& y = comments_.at(b);
      // The newer time goes first; equal times put the higher id first, so the result does not
      // depend on the order of the add() calls.
      return x.time != y.time ? x.time > y.time : a > b;
    });
  }
}

long long CommentBook::write(Comment comment) {
  comment.id = nextId_++;
  const long long id = comment.id;
  auto& ids = byItem_[comment.itemId];
  comments_.emplace(id, std::move(comment));
  ids.insert(ids.begin(), id);
  return id;
}

const Comment* CommentBook::find(long long id) const {
  auto it = comments_.find(id);
  return it == comments_.end() ? nullptr : &it->second;
}

std::vector<const Comment*> CommentBook::page(long long itemId, long long pid) const {
  std::vector<const Comment*> out;
  auto it = byItem_.find(itemId);
  if (it == byItem_.end()) return out;
  const auto& ids = it->second;
  const PageRange range = PageRange::of(ids.size(), pid, kPageSize);
  for (size_t i = range.begin; i < range.end; ++i) out.push_back(&comments_.at(ids[i]));
  return out;
}

long long CommentBook::count(long long itemId) const {
  auto it = byItem_.find(itemId);
  return it == byItem_.end() ? 0 : static_cast<long long>(it->second.size());
}

bool CommentBook::likedBy(const std::string& actor, long long commentId) const {
  return likes_.count({actor, commentId}) > 0;
}

void CommentBook::toggleUp(const std::string& actor, long long commentId) {
  auto it = comments_.find(commentId);
  if (it == comments_.end()) return;
  // erase returns how many entries it removed, so an existing like is taken back and the count
  // lowered, never below zero; otherwise the like is recorded and counted.
  if (likes_.erase({actor, commentId})) {
    it->second.up = std::max(0LL, it->second.up - 1);
  } else {
    likes_.insert({actor, commentId});
    ++it->second.up;
  }
}

}  // namespace mirthly::server
