#pragma once
// What a `TagTableViewCell` reports to a tag page (see MixedRowDelegate).

#include "cells/MixedRowDelegate.h"

namespace mirthly {

class TagTableViewCell;

class TagTableViewCellDelegate : public MixedRowDelegate<TagTableViewCell> {};

}  // namespace mirthly
