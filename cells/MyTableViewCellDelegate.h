#pragma once
// What a `MyTableViewCell` reports to the recommend list (see MixedRowDelegate).

#include "cells/MixedRowDelegate.h"

namespace mirthly {

class MyTableViewCell;

class MyTableViewCellDelegate : public MixedRowDelegate<MyTableViewCell> {};

}  // namespace mirthly
