#pragma once
// The content catalogue of one run: items per channel and mixed, newest first; tags; each
// visitor's likes, dislikes, counted shares and comments; reports.
//
// Not thread-safe by itself: ServerState's lock guards it.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/ContentModel.h"

namespace mirthly::server {

// What one visitor (a member, or an anonymous session) has done to one item.
struct Reaction {
  bool up = false;
  bool down = false;
  bool shared = false;
  bool commented = false;
};

// An (id, type) pair the client already holds, from its "notinids" text.
using HeldItems = std::set<std::pair<long long, int>>;

struct ItemReport {
  std::string actor;
  long long id = 0;
  int type = 0;
  int reason = 0;
};

class Catalogue {
 public:
  static constexpr size_t kPageSize = 10;

  // Start-up items in any order; finishLoading() puts every list newest first.
  void add(ContentItem item);
  void finishLoading();
  // A new item at the head of its channel and of the mixed list; false when the id is taken.
  bool publish(ContentItem item);
  // The next free id in the type's id range.
  long long nextId(ContentType type) const;

  const ContentItem* find(long long id) const;
  const ContentItem* find(long long id, ContentType type) const;

  // Page `pid` (1-based) of a channel or of the mixed list; an empty list past the end.
  std::vector<const ContentItem*> page(ContentType type, long long pid) const;
  std::vector<const ContentItem*> mixedPage(long long pid) const;
  // The newest `limit` mixed items the client does not hold.
  std::vector<const ContentItem*> mixedExcluding(const HeldItems& held, size_t limit) const;
  // Items carrying the tag, newest first, less those held, from `offset` on.
  std::vector<const ContentItem*> tagged(long long tagId, const HeldItems& held, size_t offset,
                                         size_t limit) const;
  // Items of `type` (any type when nullopt) published after `since`.
  long long countNewer(std::optional<ContentType> type, double since) const;
  size_t size(std::optional<ContentType> type) const;

  void addTag(Tag tag);
  const Tag* tag(long long id) const;
  const std::vector<Tag>& tags() const { return tags_; }

  Reaction reaction(const std::string& actor, long long id) const;
  // Exclusive toggles, as the client shows them: a like undoes a dislike and the other way round.
  void like(const std::string& actor, long long id);
  void dislike(const std::string& actor, long long id);
  void countShare(const std::string& actor, long long id);
  void markCommented(const std::string& actor, long long id);
  void countView(long long id);

  void report(ItemReport report) { reports_.push_back(std::move(report)); }
  const std::vector<ItemReport>& reports() const { return reports_; }

 private:
  ContentItem* findMutable(long long id);
  std::vector<long long>& channel(ContentType type);
  const std::vector<long long>& channel(ContentType type) const;
  std::vector<const ContentItem*> slice(const std::vector<long long>& ids, long long pid) const;

  std::map<long long, ContentItem> items_;
  std::map<int, std::vector<long long>> channels_;  // by ContentType code
  std::vector<long long> mixed_;
  std::vector<Tag> tags_;
  std::map<std::string, std::map<long long, Reaction>> reactions_;  // by actor
  std::vector<ItemReport> reports_;
};

}  // namespace mirthly::server
