#pragma once
// TProdDM (ProdDM()): the banner and logo pictures of the login and main windows, one collection
// per product: the login banner (376x73), the main bar logo (114x29) and the mobile login banner
// (424x52); the TAVU collection holds a second set of the three after them. Created by the login
// and main windows, after the QApplication, and freed with the singletons before it goes.
// GUI thread only.

#include <QPixmap>

#include "app/client/ui/png_image_list.h"
#include "app/foundation/data/login_push_types.h"

class TProdDM {
 public:
  TProdDM();

  const TPngImageCollection& TavuImageCollection() const { return FTavuImageCollection; }
  const TPngImageCollection& QuomdarImageCollection() const { return FQuomdarImageCollection; }
  const TPngImageCollection& KivoHTSImageCollection() const { return FKivoHTSImageCollection; }

  // The collection of the product, or null for a value outside the enumeration.
  const TPngImageCollection* GetImageCollection(TProdType prodAppType) const;
  const TPngImageCollection* GetImageCollection() const {
    return GetImageCollection(TProdType::ptTavu);
  }
  // The picture at that index of the product's collection; null when there is no collection or
  // the index lies outside it.
  const QPixmap* GetImage(TProdType prodAppType, int imageIdx) const;
  const QPixmap* GetImage(int imageIdx) const { return GetImage(TProdType::ptTavu, imageIdx); }

 private:
  TPngImageCollection FTavuImageCollection;
  TPngImageCollection FQuomdarImageCollection;
  TPngImageCollection FKivoHTSImageCollection;
};

TProdDM& ProdDM();
