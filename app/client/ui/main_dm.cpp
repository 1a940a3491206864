/*
 * Holds the resource paths and order of the pictures that the windows share as image lists. The
 * two helpers turn a pixel size and short names into paths, the constructor gives these to each
 * list, and the list loads them at once, so a QGuiApplication must exist before the first MainDM()
 * call. The lists are not changed after that; the windows read them through the accessors.
 */
#include "app/client/ui/main_dm.h"

#include "platform/singletons.h"

namespace {

// The image lists' pictures have the class library's default size unless designed otherwise.
constexpr int kDefaultSize = 16;

// Icon(16, "play") gives ":/client/images/icons/16/play.png". The size only selects the directory;
// no picture is scaled here.
QString Icon(int size, const char* name) {
  return QString(":/client/images/icons/%1/%2.png").arg(size).arg(QString::fromLatin1(name));
}

// Keeps the order of the names, so a name's place in the braces becomes its picture index.
std::vector<QString> Icons(int size, std::initializer_list<const char*> names) {
  std::vector<QString> resources;
  for (const char* name : names) resources.push_back(Icon(size, name));
  return resources;
}

}  // namespace

// The two numbers after a list's name are what Width and Height report, while the size given to
// Icons picks the directory, so both must change together. New names belong at the end of a list,
// since inserting one shifts the index of those behind it.
TMainDM::TMainDM()
    : FMultiMediaImageList("MultiMediaImageList", 16, 16,
                           Icons(16, {"play", "stop", "play_on", "stop_on", "play_off"})),
      FMenuImageList("MenuImageList", 24, 24,
                     Icons(24, {"area_chart", "dashboard", "menu", "settings"})),
      FMainImageList("MainImageList", kDefaultSize, kDefaultSize,
                     Icons(kDefaultSize,
                           {"close", "find", "refresh", "search", "close_circle", "delete"})),
      FPngImageList1("PngImageList1", kDefaultSize, kDefaultSize,
                     Icons(kDefaultSize, {"refresh", "settings", "find", "web"})),
      FOpenCloseImageList(
          "OpenCloseImageList", kDefaultSize, kDefaultSize,
          Icons(kDefaultSize, {"first", "last", "top", "bottom", "double_arrow_left",
                               "double_arrow_right", "download", "upload", "chevrons_left",
                               "angle_double_right"})),
      FNoticeImageList("NoticeImageList", 30, 30, Icons(30, {"bell", "bell_new", "bell_off"})),
      FWatchStockPngImageList("WatchStockPngImageList", 32, 32,
                              Icons(32, {"star_grey", "star_yellow"})),
      FWatchStockImageList("WatchStockImageList", kDefaultSize, kDefaultSize,
                           Icons(kDefaultSize, {"up", "down", "top", "bottom", "plus", "minus"})),
      FImageCollection("ImageCollection", {":/client/images/pictures/stock_blank.png",
                                           ":/client/images/pictures/live_stream.png"}),
      FTradingImageList("TradingImageList", kDefaultSize, kDefaultSize,
                        Icons(kDefaultSize, {"reload", "x", "close", "delete", "close_circle"})),
      FSecCompImageList("SecCompImageList", 96, 24,
                        {":/client/images/brokers/quorel.png", ":/client/images/brokers/kiwoom.png",
                         ":/client/images/brokers/kyobo.png"}),
      FLoginPngImageList("LoginPngImageList", 24, 24, Icons(24, {"phone"})),
      FSearchImageList("SearchImageList", 16, 16, Icons(16, {"search", "search_blue"})),
      FPartnerImageList("PartnerImageList", kDefaultSize, kDefaultSize,
                        Icons(kDefaultSize, {"partner", "top_picks", "stock_comp", "partner_logic",
                                             "partner_briefing", "partner_home", "live"})),
      FLiveStreamImageList("LiveStreamImageList", kDefaultSize, kDefaultSize,
                           Icons(kDefaultSize, {"circle_red", "circle_green", "web"})) {}

// A reference taken from here must not be kept past TProgramEntry::Halt, whose steps free this
// object.
TMainDM& MainDM() { return platform::Singleton<TMainDM>::Instance(); }
