#pragma once
// The columns 0-35 of the stock-list family, written once: the texts, sort keys, fonts,
// backgrounds and drawn cells of a row that joins a collection item with the stock's live state
// (TStockItem). A member of the family hands in a view of its row and its variation points
// (which investor flows sort and colour columns 1-4, which of them are bold, the cross-list
// marker of column 0, its tail from column 31) and handles only its own deviations.
//
// Free of Qt headers; GUI thread only (the canvas belongs to a paint pass).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/colors.h"
#include "platform/date_time.h"
#include "platform/geometry.h"
#include "platform/qt/canvas.h"
#include "platform/qt/virtual_tree_types.h"

class TStockItem;
namespace Data::Types {
struct TSPData;
}
namespace Logic::Types {
class TLogicResult;
}

// What the columns read of one row; the pointers belong to the row and live for the call.
struct TStockListRow {
  const TStockItem* StockItem = nullptr;
  // The collection item's own investor flows, which sort and colour columns 1-4; null: the
  // stock master's.
  const Data::Types::TSPData* ItemSPData = nullptr;
  // The screening result shown in columns 26-29; null: those columns stay empty and unsorted.
  const Logic::Types::TLogicResult* LogicResult = nullptr;
  // When the row arrived highlighted; 0 for none.
  platform::TDateTime HighlightTimeStamp = 0;
  // The node's place among its siblings (every fifth row is underlined).
  uint32_t Index = 0;
};

// Columns from 31 on.
enum class TStockListTail {
  // 31 golden-cross close, 32 golden-cross date, 33 80-day average, 34 reserve ratio, 35 debt
  // ratio.
  sltGoldenCrossFinance,
};

struct TStockListOptions {
  // Columns among 1-4 whose figure is bold, as bits (bit n for column n).
  uint32_t BoldFlowColumns = (1u << 2) | (1u << 3);
  TStockListTail Tail = TStockListTail::sltGoldenCrossFinance;
  // True when the stock also has an item in the marking collection: column 0 light green.
  std::function<bool(const std::string& stockCode)> CrossListMarker;
  // The name of a stock in another state (neither managed nor halted) is drawn grey.
  bool StateGreyName = false;
  // A line under every fifth row.
  bool FifthRowSeparator = true;
};

class TStockListColumns {
 public:
  using TCanvas = platform::qt::TCanvas;
  using TColumnIndex = platform::qt::TColumnIndex;
  using TVSTTextType = platform::qt::TVSTTextType;

  static constexpr int kColumnCount = 36;
  static constexpr int kHighlightMs = 60000;
  static constexpr platform::TColor kKospiColor = 0x00323232;
  static constexpr platform::TColor kKosdaqColor = 0x00800080;
  static constexpr platform::TColor kManagedColor = 0x00A05000;
  static constexpr platform::TColor kStateColor = 0x00999999;
  static constexpr platform::TColor kStaticTextColor = 0x00AAAAAA;
  static constexpr platform::TColor kPriceFlashColor = 0x00E3FAFF;
  static constexpr platform::TColor kCrossListColor = 0x00DCF3D8;
  static constexpr platform::TColor kSeparatorColor = 0x00A2A2A2;
  static constexpr platform::TColor kW52UpFillColor = 0x009F8FFE;
  static constexpr platform::TColor kW52DownFillColor = 0x00FFD2A2;
  static constexpr platform::TColor kW52FrameColor = 0x00D2D2D2;

  // The captions of columns 0-35.
  static const char* Caption(TColumnIndex column);

  // The normal and the static text of a cell; both empty for a row without a stock.
  static void CellText(const TStockListRow& row, TColumnIndex column, std::string& cellText,
                       std::string& staticText);
  // Negative when a's value is smaller; 0 for columns without a key and rows without a stock.
  static int Compare(const TStockListRow& a, const TStockListRow& b, TColumnIndex column);
  static void PaintText(TCanvas* canvas, const TStockListRow& row, TColumnIndex column,
                        TVSTTextType textType, const TStockListOptions& options);
  // The paint pass's backgrounds: price flash, new-row highlight or cross-list marker, upper
  // limit, row separator.
  static void BeforeCellPaint(TCanvas* canvas, const TStockListRow& row, TColumnIndex column,
                              const platform::TRect& cellRect, const TStockListOptions& options);
  // The candle (6) and the 52-week range (30).
  static void AfterCellPaint(TCanvas* canvas, const TStockListRow& row, TColumnIndex column,
                             const platform::TRect& cellRect);
  // The highlight's age in ms while it runs (0 to kHighlightMs), else -1.
  static int HighlightAge(platform::TDateTime highlightTimeStamp);
};
