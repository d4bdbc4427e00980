/*
 * Keeps a feed's records in order, with a set of their ids so that merges and pages skip records
 * already held. It also keeps the id and type lists that notinids joins into one string. firstLoad
 * adds without checking held ids. merge adds at the top or the end, and appendPage adds at the
 * end. Both end with trim, which caps records and lists at kMaxRecords.
 */
#include "feeds/FeedList.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>

namespace mirthly {

FeedList::FeedList(std::string idKey, bool keepsIdTypes)
    : idKey_(std::move(idKey)), keepsIdTypes_(keepsIdTypes) {}

void FeedList::replace(size_t index, kit::Record record) {
  // An index out of range or a null record leaves the list as it is.
  if (index >= records_.size() || !record) return;
  records_[index] = std::move(record);
}

const kit::Json& FeedList::listOf(const kit::Json* list) {
  static const kit::Json none = kit::Json::array();
  // Anything but an array reads as one shared empty array, so callers can always loop over the
  // result.
  return list && list->is_array() ? *list : none;
}

kit::Record FeedList::convert(const kit::Json& serverRecord) {
  if (!serverRecord.is_object()) return nullptr;
  kit::Record record = kit::makeRecord(serverRecord);
  for (auto& [key, value] : record->items()) {
    // Null values become 0, so readers of counts and ids always find a number.
    if (value.is_null()) value = 0;
  }
  return record;
}

long long FeedList::identity(const kit::Json& record) const {
  return kit::integerValue(kit::lookup(record, idKey_));
}

void FeedList::recordIdType(const kit::Json& record) {
  idArray_.push_back(kit::describe(kit::lookup(record, "id")));
  typeArray_.push_back(kit::describe(kit::lookup(record, "type")));
}

void FeedList::add(kit::Record record, bool atTop, bool recordIdTypes) {
  // heldIds_ may keep ids of records that trim has since dropped; trim rebuilds it whenever it
  // cuts records.
  heldIds_.insert(identity(*record));
  if (recordIdTypes) recordIdType(*record);
  if (atTop) {
    records_.insert(records_.begin(), std::move(record));
  } else {
    records_.push_back(std::move(record));
  }
}

void FeedList::trim() {
  if (records_.size() > kMaxRecords) {
    // Cutting from the end drops the lowest rows, including ones that merge pushed down from the
    // top.
    records_.resize(kMaxRecords);
    heldIds_.clear();
    for (const kit::Record& record : records_) heldIds_.insert(identity(*record));
  }
  if (idArray_.size() > kMaxRecords) {
    const auto extra = static_cast<std::ptrdiff_t>(idArray_.size() - kMaxRecords);
    // The id and type lists lose their earliest entries; the type list loses no more entries than
    // it holds.
    idArray_.erase(idArray_.begin(), idArray_.begin() + extra);
    typeArray_.erase(
        typeArray_.begin(),
        typeArray_.begin() + std::min(extra, static_cast<std::ptrdiff_t>(typeArray_.size())));
  }
}

int FeedList::firstLoad(const kit::Json& list) {
  int added = 0;
  for (const kit::Json& item : list) {
    if (full()) break;
    kit::Record record = convert(item);
    if (!record) continue;
    add(std::move(record), false, keepsIdTypes_);
    ++added;
  }
  return added;
}

int FeedList::merge(const kit::Json& list, bool atTop) {
  int added = 0;
  for (const kit::Json& item : list) {
    // At the top, newer records push the oldest out; at the end, the list stops when full.
    if (atTop ? added >= static_cast<int>(kMaxRecords) : full()) break;
    kit::Record record = convert(item);
    if (!record || holds(identity(*record))) continue;
    add(std::move(record), atTop, keepsIdTypes_);
    ++added;
  }
  trim();
  return added;
}

int FeedList::appendPage(const kit::Json& list, bool recordIdTypes) {
  int added = 0;
  for (const kit::Json& item : list) {
    if (full()) break;
    kit::Record record = convert(item);
    if (!record || holds(identity(*record))) continue;
    add(std::move(record), false, recordIdTypes);
    ++added;
  }
  trim();
  return added;
}

std::string FeedList::notinids() const {
  std::string text;
  for (size_t i = 0; i < idArray_.size(); ++i) {
    if (i > 0) text += ',';
    text += idArray_[i];
    text += ':';
    // With ids "5","9" and types "2","1" the text is "5:2,9:1"; an id without a type gets an empty
    // part after its colon.
    text += i < typeArray_.size() ? typeArray_[i] : std::string();
  }
  return text;
}

kit::Json FeedList::toJson() const {
  kit::Json array = kit::Json::array();
  for (const kit::Record& record : records_) array.push_back(*record);
  return array;
}

}  // namespace mirthly
