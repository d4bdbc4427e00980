/*
 * Runs Gumbo with allocator hooks that count each block against the budget and keep every block in
 * a doubly linked list. An allocation that would pass the budget, or a failed malloc, jumps back
 * into parse(), where release() frees everything the abandoned parse held at once.
 */
#include "kit/web/ParserArena.h"

#include <cstdlib>

namespace kit {

GumboOutput* ParserArena::parse(std::string_view html) {
  // Frees the previous parse's output, so any GumboOutput it returned is gone from here on.
  release();
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &ParserArena::allocate;
  options.deallocator = &ParserArena::deallocate;
  options.userdata = this;
  options.max_errors = 0;  // the parser's error list is memory nobody reads
  // setjmp returns 0 when first called; it returns 1 when allocate() jumps out of the parser.
  if (setjmp(overrun_) != 0) {
    release();
    return nullptr;
  }
  return gumbo_parse_with_options(&options, html.data(), html.size());
}

void* ParserArena::allocate(void* userdata, size_t size) {
  auto* arena = static_cast<ParserArena*>(userdata);
  // Each allocation carries a Block header, and the header's bytes count against the budget too.
  const size_t bytes = sizeof(Block) + size;
  if (arena->used_ + bytes > arena->budget_) std::longjmp(arena->overrun_, 1);
  auto* block = static_cast<Block*>(std::malloc(bytes));
  if (block == nullptr) std::longjmp(arena->overrun_, 1);
  block->previous = nullptr;
  block->next = arena->blocks_;
  block->size = bytes;
  if (arena->blocks_ != nullptr) arena->blocks_->previous = block;
  arena->blocks_ = block;
  arena->used_ += bytes;
  // The caller gets the memory just past the header.
  return block + 1;
}

void ParserArena::deallocate(void* userdata, void* memory) {
  if (memory == nullptr) return;
  auto* arena = static_cast<ParserArena*>(userdata);
  // Steps back to the header to unlink the block in constant time.
  Block* block = static_cast<Block*>(memory) - 1;
  if (block->previous != nullptr) {
    block->previous->next = block->next;
  } else {
    arena->blocks_ = block->next;
  }
  if (block->next != nullptr) block->next->previous = block->previous;
  arena->used_ -= block->size;
  std::free(block);
}

void ParserArena::release() {
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    std::free(blocks_);
    blocks_ = next;
  }
  used_ = 0;
}

}  // namespace kit
