#pragma once
// Comments of one run: per item, newest first, with replies and each visitor's comment likes.
//
// Not thread-safe by itself: ServerState's lock guards it.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/ContentModel.h"

namespace mirthly::server {

class CommentBook {
 public:
  static constexpr size_t kPageSize = 10;

  // Start-up comments in any order; finishLoading() orders each item's list newest first.
  void add(Comment comment);
  void finishLoading();
  // A new comment at the head of its item's list; it gets the next free id, which is returned.
  long long write(Comment comment);

  const Comment* find(long long id) const;
  // Page `pid` (1-based) of an item's comments, newest first.
  std::vector<const Comment*> page(long long itemId, long long pid) const;
  long long count(long long itemId) const;

  bool likedBy(const std::string& actor, long long commentId) const;
  // Toggles the visitor's like of the comment.
  void toggleUp(const std::string& actor, long long commentId);

 private:
  std::map<long long, Comment> comments_;
  std::map<long long, std::vector<long long>> byItem_;
  std::set<std::pair<std::string, long long>> likes_;
  long long nextId_ = 1;
};

}  // namespace mirthly::server
