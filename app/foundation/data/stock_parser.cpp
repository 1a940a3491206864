/*
 * Finds registered stocks in Korean text by looking up whole words in a dictionary that already
 * holds codes and names with the particles attached, so a parse needs no word analysis.
 * AddStockData fills the dictionaries first; Parse then hides the links, cuts the text into words,
 * tries word pairs and single words, lets the callback replace finds and brings the links back.
 * FLock has to be reentrant, because Parse calls ClearResult while holding it.
 */
#include "app/foundation/data/stock_parser.h"

#include "app/foundation/data/link_protector.h"
#include "app/foundation/data/pcre_regex.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

#include <algorithm>
#include <string_view>

namespace Shared::Module::StockParser {

namespace {

// Characters that may not stand right before a find ("#삼성전자" is a tag, not a stock).
constexpr std::string_view kBlockedLeaders = ".=/\\#$@!^+";
constexpr int kStockCodeLength = 6;

const TPcreRegex& WordRegex() {
  static const TPcreRegex regex("([가-힣|\\w]+)",
                                TPcreRegex::kCaseless | TPcreRegex::kMultiline | TPcreRegex::kUtf);
  return regex;
}

std::string KeyOf(std::string_view text) { return platform::UpperCase(text); }

bool ByPosition(const TStockInfoFound& a, const TStockInfoFound& b) {
  return a.Group.ByteOffset < b.Group.ByteOffset;
}

}  // namespace

const std::vector<std::string>& StockParserParticles() {
  static const std::vector<std::string> particles = {
      "입니다", "보다", "에서", "부터", "까지", "조차", "뿐만", "라고", "마저", "이다", "밖에",
      "치고",   "대로", "이고", "이면", "은",   "는",   "이",   "가",   "로",   "와",   "과",
      "을",     "를",   "의",   "서",   "만",   "뿐",   "도",   "고",   "나",   "다",   "면"};
  return particles;
}

void TStockParser::AddStockData(const std::string& stockCode, const std::string& stockName) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::string codeKey = KeyOf(stockCode);
  std::string nameKey = KeyOf(stockName);
  // The same stock again (each master registers every stock) would change nothing.
  const auto same = [&](const auto& dic, const std::string& key) {
    const auto held = dic.find(key);
    return held != dic.end() && held->second->StockCode == stockCode &&
           held->second->StockName == stockName;
  };
  if (same(FCodeDic, codeKey) && same(FNameDic, nameKey)) return;
  // A deque does not move its elements when it grows at the end, so pointers stored earlier stay
  // valid.
  const TStockData* data = &FStocks.emplace_back(TStockData{stockCode, stockName});
  // These two take the latest stock for a key, while FStockDic below keeps the first.
  FCodeDic[codeKey] = data;
  FNameDic[nameKey] = data;
  FStockDic.try_emplace(nameKey, data);
  FStockDic.try_emplace(codeKey, data);
  // The particles have no ASCII letters: a key with one is the upper-cased word and the particle.
  const size_t nameSize = nameKey.size();
  const size_t codeSize = codeKey.size();
  for (const std::string& particle : StockParserParticles()) {
    // Cutting back to the bare key first keeps particles from piling up: 삼성전자입니다 is followed by
    // 삼성전자보다.
    nameKey.resize(nameSize);
    nameKey += particle;
    FStockDic.try_emplace(nameKey, data);
    codeKey.resize(codeSize);
    codeKey += particle;
    FStockDic.try_emplace(codeKey, data);
  }
}

void TStockParser::Reserve(size_t stockCount) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // The code and the name, each alone and with every particle.
  const size_t keysPerStock = 2 * (1 + StockParserParticles().size());
  FStockDic.reserve(stockCount * keysPerStock);
  FCodeDic.reserve(stockCount);
  FNameDic.reserve(stockCount);
}

const TStockData* TStockParser::FindKey(const std::string& key) const {
  const auto it = FStockDic.find(KeyOf(key));
  return it == FStockDic.end() ? nullptr : it->second;
}

void TStockParser::ClearResult() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  FLastText.clear();
  FFoundCodeDic.clear();
  FFoundList.clear();
}

int TStockParser::Parse(const std::string& text, std::string& newText,
                        const TStockParserIter& iter) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  // newText is emptied before text is read, so the two must not be the same string.
  newText.clear();
  TLinkProtector protector;
  const std::string scanned = protector.EncodeLinks(text);
  ClearResult();
  FLastText = text;

  std::vector<TStockWordGroup> words;
  for (const TPcreRegex::TMatch& match : WordRegex().Matches(scanned)) {
    const TPcreRegex::TGroup& group = match.Groups.at(1);
    TStockWordGroup word;
    word.ByteOffset = group.Offset;
    word.Value = scanned.substr(group.Offset, group.Length);
    // The prefix is counted in characters: in "오늘 삼성전자" the second word starts at byte 7, after 3
    // characters, so Index is 4.
    word.Index = platform::Utf8Length(std::string_view(scanned).substr(0, group.Offset)) + 1;
    word.Length = platform::Utf8Length(word.Value);
    word.Success = true;
    words.push_back(std::move(word));
  }

  std::vector<TStockInfoFound> finds;
  auto tryKey = [&](const std::string& key, const TStockWordGroup& word) {
    const TStockData* stock = FindKey(key);
    if (!stock) return false;
    // Comparing one byte is enough, since the blocked characters are ASCII and never occur inside
    // a multi-byte UTF-8 character.
    if (word.ByteOffset > 0 &&
        kBlockedLeaders.find(scanned[word.ByteOffset - 1]) != std::string_view::npos) {
      return false;
    }
    TStockInfoFound found;
    found.Group = word;
    found.Word = key;
    found.StockCode = stock->StockCode;
    found.StockName = stock->StockName;
    // The first six characters decide: 005930은 is cut to 005930, so a particle does not hide a
    // registered code.
    found.IsStockCode = FCodeDic.contains(KeyOf(platform::Utf8Copy(key, 1, kStockCodeLength)));
    finds.push_back(found);
    FFoundList.push_back(found);
    // Words are visited from the last to the first, so the overwrite leaves the earliest find of a
    // stock.
    FFoundCodeDic[found.StockCode] = found;
    return true;
  };
  for (size_t i = words.size(); i-- > 0;) {
    // The pair goes first, so that a name with a blank wins over a stock named by its first word
    // alone.
    const bool pairFound =
        i + 1 < words.size() && tryKey(words[i].Value + " " + words[i + 1].Value, words[i]);
    if (!pairFound) tryKey(words[i].Value, words[i]);
  }
  std::stable_sort(finds.begin(), finds.end(), ByPosition);

  std::string output = scanned;
  if (iter) {
    for (auto it = finds.rbegin(); it != finds.rend(); ++it) {
      const std::string found = it->IsStockCode ? it->StockCode : it->StockName;
      std::string replacement = found;
      iter(*it, found, replacement);
      if (replacement == found) continue;
      const size_t offset = it->Group.ByteOffset;
      const size_t rest = offset + found.size();
      // Going backwards, the text before offset is still that of scanned and the tail already
      // carries the later replacements, so byte offsets stay valid. Only the code or name is cut
      // out: with X for 삼성전자 (12 bytes), 삼성전자는 becomes X는.
      output = scanned.substr(0, offset) + replacement +
               (rest < output.size() ? output.substr(rest) : std::string());
    }
  }
  newText = protector.DecodeLinks(output);
  std::stable_sort(FFoundList.begin(), FFoundList.end(), ByPosition);
  return 0;
}

TStockParser& StockParser() { return platform::Singleton<TStockParser>::Instance(); }

}  // namespace Shared::Module::StockParser
