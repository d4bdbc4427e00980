// A list answer's "List" as the list screens take it in: first load, refresh merge (at the top
// and at the end), pages, the excluded-ids text and the list cache file's property list, on any
// JSON the server may send.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "feeds/FeedList.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/Values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const kit::Json answer = kit::Json::parse(text, nullptr, false);
  if (answer.is_discarded()) return 0;
  const kit::Json& list = mirthly::FeedList::listOf(kit::lookup(answer, "List"));

  for (const char* idKey : {"id", "Vide_ID"}) {
    mirthly::FeedList feed(idKey, std::string(idKey) == "id");
    feed.firstLoad(list);
    feed.merge(list, true);
    feed.merge(list, false);
    feed.appendPage(list, true);
    for (const kit::Record& record : feed.records()) (void)feed.identity(*record);
    (void)feed.notinids();
    (void)kit::plist::toXml(feed.toJson());
  }
  return 0;
}
