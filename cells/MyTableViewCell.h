#pragma once
// The row of the recommend list: a mixed record (see MixedContentCell) reporting to a
// `MyTableViewCellDelegate`.

#include "cells/MixedRowCell.h"
#include "cells/MyTableViewCellDelegate.h"

namespace mirthly {

class MyTableViewCell : public MixedRowCell<MyTableViewCell, MyTableViewCellDelegate> {
 public:
  using MixedRowCell::MixedRowCell;
};

}  // namespace mirthly
