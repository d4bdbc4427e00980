#pragma once
// The HTML parser's memory for one parse, within a budget. The parser cannot be stopped from
// outside, and a few kilobytes of markup can make it build millions of elements (every
// paragraph opens again each formatting element left open before it, with its attributes), so
// its allocations go through here: the parse that would pass the budget is abandoned by a jump
// back out of the parser (plain C, nothing to unwind), and every block it had is freed here.

#include <gumbo.h>

#include <csetjmp>
#include <cstddef>
#include <string_view>

namespace kit {

class ParserArena {
 public:
  explicit ParserArena(size_t budget) : budget_(budget) {}
  ~ParserArena() { release(); }
  ParserArena(const ParserArena&) = delete;
  ParserArena& operator=(const ParserArena&) = delete;

  // The parsed document, held by the arena until the next parse or its end; null when the
  // parse needed more than the budget.
  GumboOutput* parse(std::string_view html);
  // The bytes the parser holds now (with the arena's own bookkeeping).
  size_t used() const { return used_; }

 private:
  struct Block {
    Block* previous;
    Block* next;
    size_t size;
    size_t unused;  // keeps what follows aligned as malloc would
  };
  static void* allocate(void* arena, size_t size);
  static void deallocate(void* arena, void* memory);
  void release();

  size_t budget_;
  size_t used_ = 0;
  Block* blocks_ = nullptr;
  std::jmp_buf overrun_{};
};

}  // namespace kit
