#pragma once
// Cells that scrolled off screen, kept by reuse identifier until a list asks for one again.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {

template <typename Cell>
class CellReusePool {
 public:
  // A free cell of `identifier`, readied with prepareForReuse; nullptr when none is free.
  std::shared_ptr<Cell> take(const std::string& identifier) {
    auto pool = free_.find(identifier);
    if (pool == free_.end() || pool->second.empty()) return nullptr;
    auto cell = std::move(pool->second.back());
    pool->second.pop_back();
    cell->prepareForReuse();
    return cell;
  }

  // Keeps a cell for later; one without a reuse identifier cannot be asked for and is dropped.
  void give(const std::shared_ptr<Cell>& cell) {
    if (!cell->reuseIdentifier().empty()) free_[cell->reuseIdentifier()].push_back(cell);
  }

 private:
  std::map<std::string, std::vector<std::shared_ptr<Cell>>> free_;
};

}  // namespace kit
