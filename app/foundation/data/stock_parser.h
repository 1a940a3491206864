#pragma once
// Finds the stocks that a free Korean text names, by code or by name, also with a Korean particle
// glued to the name or code, and lets a callback replace each find; HTML anchors in the text are
// kept out of the search and come back unchanged. One process-wide parser (StockParser()).
// Registrations and parses belong to one thread (the user-interface thread): Parse holds the
// parser's reentrant lock, AddStockData does not. The results of the last parse stay until the
// next one; a reader on another thread takes Lock() first.
//
// Words are runs of Hangul syllables, "|" and ASCII word characters (letters, digits, "_"), as
// the original expression matched them; positions and lengths count characters (code points).

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/thread_check.h"

namespace Shared::Module::StockParser {

struct TStockData {
  std::string StockCode;
  std::string StockName;
};

// The word a find starts at.
struct TStockWordGroup {
  int Index = 0;   // 1-based character position in the scanned text
  int Length = 0;  // characters
  bool Success = false;
  std::string Value;
  size_t ByteOffset = 0;  // where the word starts in the scanned text, in bytes
};

struct TStockInfoFound {
  TStockWordGroup Group;
  std::string Word;  // the key that matched: one word, or two words joined by one blank
  bool IsStockCode = false;
  std::string StockCode;
  std::string StockName;
};

// Called per find with the text the find stands for (the code when IsStockCode, else the name)
// and the replacement, preset to that text; a changed replacement replaces the code or name.
using TStockParserIter = std::function<void(const TStockInfoFound& found, const std::string& text,
                                            std::string& newText)>;

class TStockParser {
 public:
  TStockParser() = default;
  TStockParser(const TStockParser&) = delete;
  TStockParser& operator=(const TStockParser&) = delete;

  // Registers the code and the name, each alone and with every particle; a key already present
  // keeps its first stock.
  void AddStockData(const std::string& stockCode, const std::string& stockName);
  // Room for the keys of that many stocks in all, for a caller about to register them.
  void Reserve(size_t stockCount);
  // Finds the stocks of text, calls iter per find from the last to the first and returns in
  // newText the text with the replacements. Always 0.
  int Parse(const std::string& text, std::string& newText, const TStockParserIter& iter);
  void ClearResult();

  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }
  // The finds of the last parse by position; each stock's first find by its code.
  const std::vector<TStockInfoFound>& FoundList() const { return FFoundList; }
  const std::unordered_map<std::string, TStockInfoFound>& FoundCodeDic() const {
    return FFoundCodeDic;
  }
  const std::string& LastText() const { return FLastText; }

 private:
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;  // the user-interface thread
  // Keys compare ignoring (ASCII) letter case: the dictionaries hold them upper-cased.
  const TStockData* FindKey(const std::string& key) const;

  mutable std::recursive_mutex FLock;  // guards the results below during a parse
  // Every registered stock, kept in place; the dictionaries point into it, as a stock has some
  // seventy keys.
  std::deque<TStockData> FStocks;
  std::unordered_map<std::string, const TStockData*> FStockDic;  // every lookup key -> its stock
  std::unordered_map<std::string, const TStockData*> FCodeDic;   // code -> stock
  std::unordered_map<std::string, const TStockData*> FNameDic;   // name -> stock
  std::vector<TStockInfoFound> FFoundList;
  std::unordered_map<std::string, TStockInfoFound> FFoundCodeDic;
  std::string FLastText;
};

// The 33 particles, in the order keys are registered.
const std::vector<std::string>& StockParserParticles();

TStockParser& StockParser();

}  // namespace Shared::Module::StockParser
