/*
 * Builds the default page budgets from the constants of the classes that spend them, and keeps one
 * process-wide copy that every reader and ScopedPageLimits share.
 */
#include "kit/web/PageLimits.h"

#include "kit/web/PagePictures.h"
#include "kit/web/PageSource.h"
#include "kit/web/StyleMatching.h"
#include "kit/web/StyleSheetBudget.h"
#include "kit/web/TableBudget.h"

namespace kit {

PageLimits PageLimits::defaults() {
  // Positional aggregate initialisation: the order must follow the fields of PageLimits, or a
  // figure lands in another budget.
  return PageLimits{PageSource::kMaxElements,
                    PageSource::kMaxTextPieces,
                    TableBudget::kMaxLayoutWork,
                    TableBudget::kMaxGridCells,
                    StyleMatching::kMaxWork,
                    PagePictures::kBudgetBytes,
                    StyleSheetBudget::kMaxSelectorBytes,
                    StyleSheetBudget::kMaxSelectorSteps,
                    StyleSheetBudget::kMaxNotNesting,
                    StyleSheetBudget::kMaxBlockNesting,
                    StyleSheetBudget::kMaxSheetBytes};
}

PageLimits& PageLimits::current() {
  // Initialised once, on the first call; the mutable reference lets a scope swap the limits for
  // every later reader.
  static PageLimits limits = defaults();
  return limits;
}

}  // namespace kit
