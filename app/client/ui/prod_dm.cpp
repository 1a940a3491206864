/*
 * Supplies the banners and logos of each product from one collection per product, loaded when the
 * module is constructed. A picture lookup first maps the product to its collection and then lets
 * the collection check the index, so a bad product and a bad index both end in null.
 */
#include "app/client/ui/prod_dm.h"

#include "platform/singletons.h"

namespace {

// Pictures("tavu", {"main_logo"}) gives ":/client/images/products/tavu/main_logo.png".
std::vector<QString> Pictures(const char* product, std::initializer_list<const char*> names) {
  std::vector<QString> resources;
  for (const char* name : names) {
    resources.push_back(QString(":/client/images/products/%1/%2.png")
                            .arg(QString::fromLatin1(product), QString::fromLatin1(name)));
  }
  return resources;
}

}  // namespace

// Each set keeps the order login banner, main logo, mobile banner; the second TAVU set therefore
// has indexes 3 to 5.
TProdDM::TProdDM()
    : FTavuImageCollection("TavuImageCollection",
                           Pictures("tavu", {"login_banner", "main_logo", "mobile_banner",
                                             "login_banner_001", "main_logo_002",
                                             "mobile_banner_003"})),
      FQuomdarImageCollection("QuomdarImageCollection",
                              Pictures("quomdar", {"login_banner", "main_logo", "mobile_banner"})),
      FKivoHTSImageCollection("KivoHTSImageCollection",
                              Pictures("kivohts", {"login_banner", "main_logo", "mobile_banner"})) {}

const TPngImageCollection* TProdDM::GetImageCollection(TProdType prodAppType) const {
  switch (prodAppType) {
    case TProdType::ptTavu: return &FTavuImageCollection;
    case TProdType::ptQuomdar: return &FQuomdarImageCollection;
    case TProdType::ptKivoHTS: return &FKivoHTSImageCollection;
  }
  // Reached when a value cast to TProdType matches no enumerator.
  return nullptr;
}

const QPixmap* TProdDM::GetImage(TProdType prodAppType, int imageIdx) const {
  const TPngImageCollection* collection = GetImageCollection(prodAppType);
  return collection != nullptr ? collection->Image(imageIdx) : nullptr;
}

TProdDM& ProdDM() { return platform::Singleton<TProdDM>::Instance(); }
