#pragma once
// The part every content row that reports to a delegate shares (mixed, picture, video and joke
// rows): the grey band, the member header, the text block, the `TagStrip`, the two hairlines
// and the action bar with its share-button updates, laid out with the layout helper so that the
// row's height is the lower hairline's bottom plus 50 on banner rows.
//
// A row keeps the very record it is given (`item`) and never writes into it; the delegate
// changes it and the row shows the result: like and dislike re-read the item once reported.
// Each row class adds its media between the text and the strip and names its delegate.

#include <memory>
#include <string>

#include "cells/CellReport.h"
#include "cells/ContentRecord.h"
#include "cells/TagStrip.h"
#include "kit/foundation/Values.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace mirthly {

class ContentCell : public kit::TableViewCell {
 public:
  // The record shown, as given to setItem (null before the first).
  const kit::Record& item() const { return item_; }

  // A share the list has just counted: only the share button changes, and only when the value
  // differs from the one stored; setItem stores the record's values, so these always apply to
  // the record shown now.
  void setShareCount(const std::string& shareCount);
  void setIsShare(bool isShare);
  const std::string& shareCount() const { return shareCount_; }
  bool isShare() const { return isShare_; }

  // The action bar and tag buttons (touch-up-inside).
  void like();
  void dislike();
  virtual void comment();
  void share();
  void taptag(int index);

  // Lays out the strip for `tags`: shown, 30 high and the upper hairline 15 under it when the
  // array has elements; hidden, 0 high and the hairline right under it otherwise.
  void setTagsWith(const kit::Json& tags);

  // The main screen's width the row was built for.
  double screenWidth() const { return width_; }

  // Places the parts by their layout rules.
  void layoutSubviews() override;

 protected:
  ContentCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier,
              const ContentKeys& keys);

  // Builds band, header and text; the name sits `nameGap` right of the avatar.
  void buildHeader(double nameGap);
  // Builds strip, hairlines and action bar, the strip `gap` under `above`.
  void buildFooter(const std::shared_ptr<kit::View>& above, double gap);
  // Where the strip hangs under the view above it (the media box of a joke in a mixed row: 0).
  void setStripGap(double gap);

  // setItem's standard steps: stores the record and fills the header and the text block...
  void fillHeader(const kit::Record& item);
  // ...then the strip, the action bar, the stored share values and the height rule.
  void fillFooter();
  // The like and dislike buttons from the item again.
  void rereadLikes();

  virtual void report(CellReport report) = 0;
  virtual void reportTag(const kit::Json& tagRecord) = 0;

  const ContentKeys& keys_;
  double width_;
  kit::Record item_;
  std::string shareCount_;
  bool isShare_ = false;

  std::shared_ptr<kit::ImageView> _spacerbar;
  std::shared_ptr<kit::ImageView> _memberIcon;
  std::shared_ptr<kit::Label> _memberName;
  std::shared_ptr<kit::Label> _timeLabel;
  std::shared_ptr<kit::Label> _contentLabel;
  std::shared_ptr<TagStrip> _tagMenu;
  std::shared_ptr<kit::View> _upline;
  kit::ButtonPtr _likeBtn;
  kit::ButtonPtr _disLikeBtn;
  kit::ButtonPtr _commentBtn;
  kit::ButtonPtr _shareBtn;
  std::shared_ptr<kit::View> _downline;

 private:
  kit::ButtonPtr makeBarButton(const char* image, const char* selectedImage,
                               void (ContentCell::*action)());
  std::shared_ptr<kit::View> stripAnchor_;
};

// The avatar placeholder, the bundle picture "jokeslogo.jpg" (read once per bundle).
kit::ImagePtr jokesLogo();

}  // namespace mirthly
