#pragma once
// One row of the detail screen's comment list: the author's round avatar and name, the menu
// button, the comment (a reply starts with the replied author's name in grey), its relative time
// and its like button with the like count. The row reports its two buttons and never changes
// its record; the detail screen updates its list and reloads the row.

#include <memory>
#include <string>

#include "kit/foundation/Values.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

namespace mirthly {

class CommentTableViewCell;

class CommentTableViewCellDelegate {
 public:
  virtual ~CommentTableViewCellDelegate() = default;
  virtual void reply(CommentTableViewCell& cell) = 0;
  virtual void isUp(CommentTableViewCell& cell) = 0;
};

class CommentTableViewCell : public kit::TableViewCell {
 public:
  static std::shared_ptr<CommentTableViewCell> create(kit::TableViewCellStyle style,
                                                      const std::string& reuseIdentifier);
  CommentTableViewCell(kit::TableViewCellStyle style, const std::string& reuseIdentifier);

  // The avatar address of a `propMemberIcon`: unchanged when it begins with "http", else the
  // image host followed by it; "" for a value that is not text.
  static std::string avatarAddress(const kit::Json* icon);
  // "回复 <name> <text>" and the name's UTF-16 range in it.
  static std::pair<std::string, kit::Range> replyText(const std::string& name,
                                                      const std::string& text);

  void setItem(const kit::Record& item);
  const kit::Record& item() const { return item_; }
  void setDelegate(std::weak_ptr<CommentTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  const std::shared_ptr<kit::ImageView>& memberIcon() const { return memberIcon_; }
  const std::shared_ptr<kit::Label>& memberName() const { return memberName_; }
  const std::shared_ptr<kit::Button>& popBtn() const { return popBtn_; }
  const std::shared_ptr<kit::Label>& contentLabel() const { return contentLabel_; }
  const std::shared_ptr<kit::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<kit::Button>& clickBtn() const { return clickBtn_; }

 private:
  void build();
  void popup();
  void Click();

  kit::Record item_;
  std::weak_ptr<CommentTableViewCellDelegate> delegate_;
  std::shared_ptr<kit::ImageView> memberIcon_;
  std::shared_ptr<kit::Label> memberName_;
  std::shared_ptr<kit::Button> popBtn_;
  std::shared_ptr<kit::Label> contentLabel_;
  std::shared_ptr<kit::Label> timeLabel_;
  std::shared_ptr<kit::Button> clickBtn_;
  std::shared_ptr<kit::ImageView> spaceline_;
};

}  // namespace mirthly
