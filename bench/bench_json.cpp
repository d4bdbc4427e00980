// Reading a list answer: parse a page of records and read every field the cells read.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "kit/foundation/Format.h"
#include "kit/foundation/Values.h"

namespace {

// Record i varies with its index: record 5 has Para_ID 100005, Para_UpCount "15" as a string,
// Para_CommentCount 5 and propIsUp false.
std::string listAnswer(int records) {
  kit::Json list = kit::Json::array();
  for (int i = 0; i < records; ++i) {
    // Para_ShareCount is null and Para_UpCount holds its number as a string, so the reads below
    // meet both shapes.
    list.push_back({{"Para_ID", 100000 + i},
                    {"Para_Content", "今天老板问我为什么迟到，我说我梦见自己在加班，醒不过来。"},
                    {"Para_PubTime", "/Date(1765500000000)/"},
                    {"Para_UpCount", std::to_string(i * 3)},
                    {"Para_DownCount", i},
                    {"Para_CommentCount", i % 7},
                    {"Para_ShareCount", nullptr},
                    {"propMemberName", "笑笑"},
                    {"propMemberIcon", "/upload/icon/1.png"},
                    {"propIsUp", i % 2 == 0},
                    {"propTagList", {{{"Tag_ID", 1}, {"Tag_Key", "冷笑话"}}}}});
  }
  return kit::Json{{"Status", "y"}, {"Info", ""}, {"List", list}}.dump();
}

void BM_ParseListAnswer(benchmark::State& state) {
  const std::string body = listAnswer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // With exceptions off, nlohmann::json returns a discarded value for a malformed body instead
    // of throwing.
    auto reply = kit::makeRecord(kit::Json::parse(body, nullptr, false));
    long long sum = 0;
    for (const auto& item : (*reply)["List"]) {
      sum += kit::integerValue(kit::lookup(item, "Para_ID"));
      sum += kit::intValue(kit::lookup(item, "Para_UpCount"));
      sum += kit::describe(kit::lookup(item, "Para_ShareCount")).size();
      sum += kit::format("%@%@", "http://img.example", kit::lookup(item, "propMemberIcon")).size();
    }
    // Folding every read into sum and passing it here keeps the compiler from dropping the reads.
    benchmark::DoNotOptimize(sum);
  }
  // Counts the dumped text once per iteration, so the report gives parse throughput in bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseListAnswer)->Arg(10)->Arg(200);

}  // namespace
