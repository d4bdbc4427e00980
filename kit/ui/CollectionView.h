#pragma once
// A scrolling grid of items laid out by a flow layout. Items in view have cells, dequeued by
// reuse identifier from classes registered with the view; a tap selects an item.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/CellReusePool.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"

namespace kit {

class CollectionView;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual long numberOfItemsInSection(CollectionView& view, long section) = 0;
  virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(
      CollectionView& view, const IndexPath& indexPath) = 0;
  virtual long numberOfSectionsInCollectionView(CollectionView& /*view*/) { return 1; }
};

// Optional operations.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual void didSelectItemAtIndexPath(CollectionView& /*view*/, const IndexPath& /*indexPath*/) {}
};

// The flow layout's questions; false: the layout's own itemSize.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  virtual bool sizeForItemAtIndexPath(CollectionView& /*view*/, const IndexPath& /*indexPath*/,
                                      Size& /*size*/) {
    return false;
  }
};

class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

  CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout);
  ~CollectionView() override;
  static std::shared_ptr<CollectionView> create(const Rect& frame,
                                                std::shared_ptr<CollectionViewFlowLayout> layout);

  const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const { return layout_; }

  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  std::shared_ptr<CollectionViewDelegate> delegate() const { return collectionDelegate_.lock(); }
  // Also the scroll view's delegate.
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

  // A cell class for `identifier`: T::create(frame) when T has its own, else
  // std::make_shared<T>(frame).
  template <typename T>
  void registerClass(const std::string& identifier) {
    registerClass(identifier, []() -> std::shared_ptr<CollectionViewCell> {
      if constexpr (requires {
                      { T::create(Rect{}) } -> std::convertible_to<std::shared_ptr<T>>;
                    }) {
        return T::create(Rect{});
      } else {
        return std::make_shared<T>(Rect{});
      }
    });
  }
  void registerClass(const std::string& identifier, CellFactory factory);
  // A free cell, or a new one of the registered class; null when the identifier is unknown.
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(
      const std::string& identifier, const IndexPath& indexPath);

  void reloadData();
  long numberOfSections() const { return static_cast<long>(itemCounts_.size()); }
  long numberOfItemsInSection(long section) const;

  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath);
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  std::optional<IndexPath> indexPathForItemAtPoint(Point point);

  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches) override;
  void touchesMoved(const TouchSet& touches) override;
  void touchesEnded(const TouchSet& touches) override;
  void touchesCancelled(const TouchSet& touches) override;

 private:
  void layoutItems();
  void recycle(const std::shared_ptr<CollectionViewCell>& cell);

  std::shared_ptr<CollectionViewFlowLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
  std::map<std::string, CellFactory> factories_;
  CellReusePool<CollectionViewCell> reusePool_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  std::vector<long> itemCounts_;
  std::optional<IndexPath> touched_;
  // The bounds size the layout was last prepared for.
  Size preparedFor_;
  bool loaded_ = false;
  bool layingOut_ = false;
};

using CollectionViewPtr = std::shared_ptr<CollectionView>;

}  // namespace kit
