#pragma once
// The PNG pictures of the data modules, read once from the program's Qt resources: a collection
// keeps each picture at its own size, an image list holds pictures of one size. Read-only after
// construction; GUI thread (pixmaps need the QGuiApplication).

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class TPngImageCollection {
 public:
  // `resources`: the pictures' resource paths in index order; one that cannot be read is kept as
  // a null pixmap, so the indexes stay.
  TPngImageCollection(std::string name, const std::vector<QString>& resources);
  virtual ~TPngImageCollection() = default;

  // The component name the windows know the list by.
  const std::string& Name() const { return FName; }
  int Count() const { return static_cast<int>(FImages.size()); }
  // The picture at index, or null outside 0..Count-1.
  const QPixmap* Image(int index) const;

 private:
  std::string FName;
  std::vector<QPixmap> FImages;
};

class TPngImageList final : public TPngImageCollection {
 public:
  TPngImageList(std::string name, int width, int height, const std::vector<QString>& resources)
      : TPngImageCollection(std::move(name), resources), FWidth(width), FHeight(height) {}

  // The size of every picture, in pixels.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // The picture as an icon; a null icon outside 0..Count-1.
  QIcon Icon(int index) const;

 private:
  int FWidth;
  int FHeight;
};
