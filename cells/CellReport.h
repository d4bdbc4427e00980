#pragma once
// Sending a row's report to its delegate, for every cell class and delegate protocol alike: the
// weak delegate is locked afresh for each report, and a report the protocol does not have
// (`playVideo:` of a picture row) is dropped like one without a delegate.

#include <memory>

#include "kit/foundation/Values.h"

namespace mirthly {

enum class CellReport { Like, Dislike, Comment, Share, PlayVideo };

template <typename Delegate, typename Cell>
void sendCellReport(const std::weak_ptr<Delegate>& weak, Cell& cell, CellReport report) {
  auto delegate = weak.lock();
  if (!delegate) return;
  switch (report) {
    case CellReport::Like:
      delegate->like(cell);
      break;
    case CellReport::Dislike:
      delegate->dislike(cell);
      break;
    case CellReport::Comment:
      delegate->comment(cell);
      break;
    case CellReport::Share:
      delegate->share(cell);
      break;
    case CellReport::PlayVideo:
      if constexpr (requires(Delegate & d) { d.playVideo(cell); }) delegate->playVideo(cell);
      break;
  }
}

template <typename Delegate>
void sendTagReport(const std::weak_ptr<Delegate>& weak, const kit::Json& tagRecord) {
  if (auto delegate = weak.lock()) delegate->enterTagPage(tagRecord);
}

template <typename Delegate>
void sendReloadReport(const std::weak_ptr<Delegate>& weak, long index) {
  if constexpr (requires(Delegate & d) { d.reloadCellAtIndex(index); }) {
    if (auto delegate = weak.lock()) delegate->reloadCellAtIndex(index);
  }
}

}  // namespace mirthly
