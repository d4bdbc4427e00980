#pragma once
// A list screen's records (`_dataArray`) and, for the mixed lists, the ids and types it holds
// (`idArray`, `typeArray`). Records arrive as the server's "List" and are kept as mutable copies
// whose top-level nulls read as the number 0. A record's identity is the integer value of the
// screen's id key (a number, or the leading digits of a text; anything else is 0).
//
// The held ids are also kept in a set, so merging a page costs the page's size, not the list's.
//
// A list holds at most kMaxRecords records (a long answer or a long scroll stops there): its
// records, its list cache file and the ids its pages send back stay bounded whatever the server
// sends. A first load or a page takes the records that fit, in order; a refresh at the top puts
// its new records there and lets go of the oldest at the end.

#include <string>
#include <unordered_set>
#include <vector>

#include "kit/foundation/Values.h"

namespace mirthly {

class FeedList {
 public:
  // About 500 pages of scrolling; a record with its row is a few kilobytes.
  static constexpr size_t kMaxRecords = 5000;

  FeedList(std::string idKey, bool keepsIdTypes);

  const std::vector<kit::Record>& records() const { return records_; }
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const kit::Record& at(size_t index) const { return records_.at(index); }
  // Puts another record of the same item at `index` (a copy with a flag added, a toggled like).
  void replace(size_t index, kit::Record record);

  // The records of an answer's "List": anything that is not an array reads as none.
  static const kit::Json& listOf(const kit::Json* list);
  // A mutable copy of a server record with every top-level null replaced by the number 0; null
  // for an element that is not an object (it cannot be shown).
  static kit::Record convert(const kit::Json& serverRecord);
  long long identity(const kit::Json& record) const;
  bool holds(long long id) const { return heldIds_.count(id) != 0; }

  // The first load of an empty list: every record, in the server's order, without an identity
  // test. Returns the number added.
  int firstLoad(const kit::Json& list);
  // A refresh of a list that holds records: the ones not held yet, at the top (so one answer's
  // new records end up in the reverse of the server's order) or at the end. Ids and types are
  // recorded for the mixed lists.
  int merge(const kit::Json& list, bool atTop);
  // A page: the ones not held yet, at the end. `recordIdTypes` also records their ids and types.
  int appendPage(const kit::Json& list, bool recordIdTypes);

  // "id:type" pairs of the recorded ids, joined by ","; "" when none.
  std::string notinids() const;
  const std::vector<std::string>& idArray() const { return idArray_; }
  const std::vector<std::string>& typeArray() const { return typeArray_; }

  // The whole list as one JSON array (what the list cache file holds).
  kit::Json toJson() const;

 private:
  void add(kit::Record record, bool atTop, bool recordIdType);
  bool full() const { return records_.size() >= kMaxRecords; }
  // Lets go of the records past the bound at the end, and of the oldest recorded ids past it.
  void trim();
  void recordIdType(const kit::Json& record);

  std::string idKey_;
  bool keepsIdTypes_;
  std::vector<kit::Record> records_;
  std::unordered_set<long long> heldIds_;
  std::vector<std::string> idArray_;
  std::vector<std::string> typeArray_;
};

}  // namespace mirthly
