/*
 * Holds items by id in a map, while per-type channel lists and one mixed list hold ids in display
 * order, newest first; every listing goes back to the map through those ids. Start-up loading
 * appends in any order and finishLoading sorts once, while publish keeps the order by inserting at
 * the front. Reactions are kept per actor and per item, and like, dislike, countShare and
 * countView change the item's counters alongside them. Pages, exclusions and tag listings all walk
 * the id lists, so list order is the order the client sees.
 */
#include "server/Catalogue.h"

#include <algorithm>

#include "server/PageRange.h"

namespace mirthly::server {

namespace {

// Each type has its own id range, so an id alone names one item.
long long idBase(ContentType type) { return static_cast<long long>(type) * 1000; }

}  // namespace

void Catalogue::add(ContentItem item) {
  const long long id = item.id;
  const ContentType type = item.type;
  // A duplicate id is dropped before the lists are touched, so each id appears at most once in
  // each list.
  if (!items_.emplace(id, std::move(item)).second) return;
  channel(type).push_back(id);
  mixed_.push_back(id);
}

void Catalogue::finishLoading() {
  // Newer time first; equal times fall back to the larger id first, so the order does not depend
  // on loading order.
  auto newestFirst = [this](long long a, long long b) {
    const ContentItem& x = items_.at(a);
    const ContentItem& y = items_.at(b);
    return x.time != y.time ? x.time > y.time : a > b;
  };
  for (auto& [type, ids] : channels_) std::sort(ids.begin(), ids.end(), newestFirst);
  std::sort(mixed_.begin(), mixed_.end(), newestFirst);
}

bool Catalogue::publish(ContentItem item) {
  const long long id = item.id;
  const ContentType type = item.type;
  if (!items_.emplace(id, std::move(item)).second) return false;
  auto& ids = channel(type);
  // Placed first without comparing times, so a published item shows first whatever its time.
  ids.insert(ids.begin(), id);
  mixed_.insert(mixed_.begin(), id);
  return true;
}

long long Catalogue::nextId(ContentType type) const {
  // Starts at the range base plus one and moves past the highest id in the channel: for a type
  // with code 2 holding 2001 and 2005, the result is 2006; an empty channel gives 2001.
  long long next = idBase(type) + 1;
  for (long long id : channel(type)) next = std::max(next, id + 1);
  return next;
}

const ContentItem* Catalogue::find(long long id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : &it->second;
}

const ContentItem* Catalogue::find(long long id, ContentType type) const {
  const ContentItem* item = find(id);
  return item && item->type == type ? item : nullptr;
}

ContentItem* Catalogue::findMutable(long long id) {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : &it->second;
}

std::vector<long long>& Catalogue::channel(ContentType type) {
  return channels_[static_cast<int>(type)];
}

const std::vector<long long>& Catalogue::channel(ContentType type) const {
  static const std::vector<long long> none;
  auto it = channels_.find(static_cast<int>(type));
  return it == channels_.end() ? none : it->second;
}

std::vector<const ContentItem*> Catalogue::slice(const std::vector<long long>& ids,
                                                 long long pid) const {
  std::vector<const ContentItem*> out;
  const PageRange range = PageRange::of(ids.size(), pid, kPageSize);
  // at() cannot fail here because every id in the lists was inserted into items_ first.
  for (size_t i = range.begin; i < range.end; ++i) out.push_back(&items_.at(ids[i]));
  return out;
}

std::vector<const ContentItem*> Catalogue::page(ContentType type, long long pid) const {
  return slice(channel(type), pid);
}

std::vector<const ContentItem*> Catalogue::mixedPage(long long pid) const {
  return slice(mixed_, pid);
}

std::vector<const ContentItem*> Catalogue::mixedExcluding(const HeldItems& held,
                                                          size_t limit) const {
  std::vector<const ContentItem*> out;
  for (long long id : mixed_) {
    if (out.size() >= limit) break;
    const ContentItem& item = items_.at(id);
    // Held pairs use the type's int code, so an id held under another type is not excluded.
    if (!held.count({id, static_cast<int>(item.type)})) out.push_back(&item);
  }
  return out;
}

std::vector<const ContentItem*> Catalogue::tagged(long long tagId, const HeldItems& held,
                                                  size_t offset, size_t limit) const {
  std::vector<const ContentItem*> out;
  size_t skipped = 0;
  for (long long id : mixed_) {
    if (out.size() >= limit) break;
    const ContentItem& item = items_.at(id);
    if (std::find(item.tagIds.begin(), item.tagIds.end(), tagId) == item.tagIds.end()) continue;
    if (held.count({id, static_cast<int>(item.type)})) continue;
    // Only items that passed the tag and held filters are skipped, so offset counts within the
    // filtered list, not within mixed_.
    if (skipped < offset) {
      ++skipped;
      continue;
    }
    out.push_back(&item);
  }
  return out;
}

long long Catalogue::countNewer(std::optional<ContentType> type, double since) const {
  long long count = 0;
  for (const auto& [id, item] : items_) {
    // Scans every item rather than the sorted lists; the time must be strictly after since.
    if ((!type || item.type == *type) && item.time > since) ++count;
  }
  return count;
}

size_t Catalogue::size(std::optional<ContentType> type) const {
  return type ? channel(*type).size() : mixed_.size();
}

void Catalogue::addTag(Tag tag) { tags_.push_back(std::move(tag)); }

const Tag* Catalogue::tag(long long id) const {
  // Linear search; tags are only appended, never indexed.
  for (const Tag& t : tags_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

Reaction Catalogue::reaction(const std::string& actor, long long id) const {
  auto byActor = reactions_.find(actor);
  if (byActor == reactions_.end()) return {};
  auto it = byActor->second.find(id);
  return it == byActor->second.end() ? Reaction{} : it->second;
}

void Catalogue::like(const std::string& actor, long long id) {
  ContentItem* item = findMutable(id);
  if (!item) return;
  // operator[] creates an empty Reaction on an actor's first touch of an item.
  Reaction& r = reactions_[actor][id];
  // A second like undoes the first, floored at zero, without touching dislikes; otherwise a
  // dislike is removed before the like is counted, so up 4, down 2 with a dislike becomes up 5,
  // down 1.
  if (r.up) {
    r.up = false;
    item->up = std::max(0LL, item->up - 1);
    return;
  }
  if (r.down) {
    r.down = false;
    item->down = std::max(0LL, item->down - 1);
  }
  r.up = true;
  ++item->up;
}

void Catalogue::dislike(const std::string& actor, long long id) {
  ContentItem* item = findMutable(id);
  if (!item) return;
  Reaction& r = reactions_[actor][id];
  // Mirror of like: a repeat dislike undoes itself, and an existing like is withdrawn before the
  // dislike counts.
  if (r.down) {
    r.down = false;
    item->down = std::max(0LL, item->down - 1);
    return;
  }
  if (r.up) {
    r.up = false;
    item->up = std::max(0LL, item->up - 1);
  }
  r.down = true;
  ++item->down;
}

void Catalogue::countShare(const std::string& actor, long long id) {
  ContentItem* item = findMutable(id);
  if (!item) return;
  // Every call counts a share, even from an actor who has shared before; the flag only records
  // that they did.
  ++item->share;
  reactions_[actor][id].shared = true;
}

void Catalogue::markCommented(const std::string& actor, long long id) {
  // Only existing items are marked, and no counter changes.
  if (find(id)) reactions_[actor][id].commented = true;
}

void Catalogue::countView(long long id) {
  if (ContentItem* item = findMutable(id)) ++item->views;
}

}  // namespace mirthly::server
