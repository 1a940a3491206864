/*
 * Loads PNG resources into pixmaps in the given order and hands them out by checked index.
 */
#include "app/client/ui/png_image_list.h"

#include <utility>

TPngImageCollection::TPngImageCollection(std::string name, const std::vector<QString>& resources)
    : FName(std::move(name)) {
  FImages.reserve(resources.size());
  for (const QString& resource : resources) FImages.emplace_back(resource, "PNG");
}

const QPixmap* TPngImageCollection::Image(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  // Points into FImages, so the pointer lasts no longer than the collection.
  return &FImages[static_cast<size_t>(index)];
}

QIcon TPngImageList::Icon(int index) const {
  const QPixmap* image = Image(index);
  return image != nullptr ? QIcon(*image) : QIcon();
}
