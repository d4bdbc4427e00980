#pragma once
// What the detail screen tells the list that opened it, by the row index it was opened with, so
// the list shows the same counts: a like, a dislike, a counted share. Declared here (not beside
// the detail screen) because the feeds that implement it build before the detail folder.

namespace mirthly {

class DetailViewControllerDelegate {
 public:
  virtual ~DetailViewControllerDelegate() = default;
  virtual void didUp(int index) = 0;
  virtual void didDown(int index) = 0;
  virtual void didShare(int index) = 0;
};

}  // namespace mirthly
