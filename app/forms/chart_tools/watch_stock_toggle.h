#pragma once
// The watch-list toggle of the stock windows (the chart window's star, the order window's
// images): the member server is asked to remove the stock or to add it, and the windows change
// nothing themselves; the list and the images follow the server's answer. UI thread only.

#include <string>

namespace WatchStocks {

// Every stock row of the code in group dataId is removed (one remove per row, from the last row
// to the first, so the positions of the rows still to go stay valid); without one, the stock is
// inserted at the end. Nothing without the group or a code.
void ToggleWatchStock(int dataId, const std::string& stockCode);

// Group dataId holds a stock row of the code.
bool IsWatchedStock(int dataId, const std::string& stockCode);

}  // namespace WatchStocks
