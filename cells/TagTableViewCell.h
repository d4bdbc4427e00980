#pragma once
// The row of a tag page: a mixed record (see MixedContentCell) reporting to a
// `TagTableViewCellDelegate`.

#include "cells/MixedRowCell.h"
#include "cells/TagTableViewCellDelegate.h"

namespace mirthly {

class TagTableViewCell : public MixedRowCell<TagTableViewCell, TagTableViewCellDelegate> {
 public:
  using MixedRowCell::MixedRowCell;
};

}  // namespace mirthly
