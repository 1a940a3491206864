#pragma once
// The company page of a stock on the maker's application server, without any window: its
// address, the text decoded by the charset it declares, the run of blanks that becomes a rule,
// the company picture it names and whether that name may be fetched. The chart window's side
// panel and the order window's information page read the same page with different options.
// Pure functions; safe on any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace StockInfo {

inline constexpr char kStockInfoFolder[] = "/TAVU/DataFiles/StockInfo/";
// A page above this size is refused: the browser cannot take more as one text.
inline constexpr size_t kMaxPageBytes = size_t{2} << 20;
inline constexpr char kBlankPage[] = "<html></html>";
// Hides the page's own pictures; the program shows the company picture beside the page. Run as
// the document is created it waits for the document to be ready (before that there is nothing to
// add the rule to); run later it adds the rule at once.
inline constexpr char kHideImagesScript[] =
    "(function(){function hide(){try{var s=document.createElement('style');"
    "s.textContent='img { display:none !important; }';"
    "(document.head||document.documentElement).appendChild(s);}catch(e){}}"
    "if(document.readyState==='loading'){document.addEventListener('DOMContentLoaded',hide);}"
    "else{hide();}})();";

// How a window reads the page.
struct TStockInfoPageOptions {
  // An HTML base element naming the page's folder goes before the text.
  bool BaseElement = false;
  // "<meta charset=\"utf-8\">" is removed (the text is already decoded).
  bool RemoveMetaCharset = false;
  // The first picture tag, whose picture the program shows itself, is removed.
  bool RemovePictureTag = false;
  // A downloaded picture below this many bytes counts as none.
  size_t MinPictureBytes = 1;
};

// The order window's information page.
inline constexpr TStockInfoPageOptions kOrderWindowPageOptions{true, false, false, 1024};
// The chart window's company panel.
inline constexpr TStockInfoPageOptions kChartPanelPageOptions{false, true, true, 1};

struct TStockInfoPage {
  std::string Html;         // the text to show; empty when the answer was empty
  std::string PictureName;  // trimmed src of the first picture tag; empty without one
  // PictureName is a plain file name of the page's folder and may be fetched.
  bool PictureAllowed = false;
};

// hostURL "http://host[:port]" + the folder + code + ".html?" + tick (so no cache answers).
std::string StockInfoPageURL(std::string_view hostURL, std::string_view stockCode, uint64_t tick);
// hostURL + the folder + the picture name, its bytes outside printable ASCII percent-encoded.
std::string StockInfoPictureURL(std::string_view hostURL, std::string_view pictureName);

// The body as UTF-8: CP949 when the content type or else a meta tag declares a Korean charset,
// or when the body is not valid UTF-8; as it is otherwise.
std::string DecodeStockInfoText(std::string_view body, std::string_view contentType);

// The first run of five or more "&nbsp;" (each followed by any white space) is found, and every
// occurrence of exactly that run becomes "<hr/>".
std::string ReplaceBlankRuns(std::string_view text);

// A name that only names a file of the page's folder: no scheme, no "//" or leading "/", no ".."
// segment, no backslash, no control character.
bool IsRelativePictureName(std::string_view name);

// Reads a decoded page text with options; the base element names hostURL's folder.
TStockInfoPage ReadStockInfoPage(std::string_view text, std::string_view hostURL,
                                 const TStockInfoPageOptions& options);

}  // namespace StockInfo
