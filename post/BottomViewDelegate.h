#pragma once
// What the picture strip tells its owner: the add button was tapped, or the delete badge of the
// picture at an index (sent before the strip drops that path from its own list).

namespace mirthly {

class BottomViewDelegate {
 public:
  virtual ~BottomViewDelegate() = default;
  virtual void selectImage() = 0;
  virtual void deleteImageAtIndex(long index) = 0;
};

}  // namespace mirthly
