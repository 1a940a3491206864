#pragma once
// TMainDM (MainDM()): the shared image lists of the windows, the program's own PNG pictures in
// the designed counts, order and sizes. The windows refer to a list by its component name and to
// a picture by its index. Created by the program's entry before the login window, after the
// QApplication, and freed with the singletons before the QApplication goes. GUI thread only.

#include <QIcon>

#include "app/client/ui/png_image_list.h"

class TMainDM {
 public:
  TMainDM();

  const TPngImageList& MultiMediaImageList() const { return FMultiMediaImageList; }
  const TPngImageList& MenuImageList() const { return FMenuImageList; }
  const TPngImageList& MainImageList() const { return FMainImageList; }
  const TPngImageList& PngImageList1() const { return FPngImageList1; }
  const TPngImageList& OpenCloseImageList() const { return FOpenCloseImageList; }
  const TPngImageList& NoticeImageList() const { return FNoticeImageList; }
  const TPngImageList& WatchStockPngImageList() const { return FWatchStockPngImageList; }
  const TPngImageList& WatchStockImageList() const { return FWatchStockImageList; }
  const TPngImageCollection& ImageCollection() const { return FImageCollection; }
  const TPngImageList& TradingImageList() const { return FTradingImageList; }
  const TPngImageList& SecCompImageList() const { return FSecCompImageList; }
  const TPngImageList& LoginPngImageList() const { return FLoginPngImageList; }
  const TPngImageList& SearchImageList() const { return FSearchImageList; }
  const TPngImageList& PartnerImageList() const { return FPartnerImageList; }
  const TPngImageList& LiveStreamImageList() const { return FLiveStreamImageList; }

  // The program's search icon, which search boxes show on their line edit: the first picture of
  // SearchImageList (a null icon when the list is empty).
  QIcon SearchIcon() const { return FSearchImageList.Icon(0); }

 private:
  TPngImageList FMultiMediaImageList;
  TPngImageList FMenuImageList;
  TPngImageList FMainImageList;
  TPngImageList FPngImageList1;
  TPngImageList FOpenCloseImageList;
  TPngImageList FNoticeImageList;
  TPngImageList FWatchStockPngImageList;
  TPngImageList FWatchStockImageList;
  TPngImageCollection FImageCollection;
  TPngImageList FTradingImageList;
  TPngImageList FSecCompImageList;
  TPngImageList FLoginPngImageList;
  TPngImageList FSearchImageList;
  TPngImageList FPartnerImageList;
  TPngImageList FLiveStreamImageList;
};

TMainDM& MainDM();
