/*
 * Turns the raw bytes of a company page into text a browser can show, and picks out the picture
 * that belongs to it. DecodeStockInfoText comes first, since the later steps expect UTF-8;
 * ReadStockInfoPage then adds the base element, replaces blank runs, strips tags as the options
 * ask and checks the picture's name. The two URL builders give the addresses for fetching the page
 * before this and the picture after it. No state is shared apart from one compiled pattern.
 */
#include "app/forms/chart_tools/stock_info_page.h"

#include <array>
#include <cctype>
#include <vector>

#include "app/foundation/data/pcre_regex.h"
#include "platform/text.h"

namespace StockInfo {

namespace {

// Five is the smallest run that matches; four "&nbsp;" in a row stay as they are.
constexpr char kBlankRunPattern[] = "(&nbsp;[\\s]*){5,}";
constexpr char kRule[] = "<hr/>";
constexpr char kMetaCharsetUtf8[] = "<meta charset=\"utf-8\">";
constexpr std::string_view kPictureTag = "<img ";
constexpr std::string_view kPictureEnd = "\">";
// Only the page's head is searched for a meta charset.
constexpr size_t kMetaSearchBytes = 4096;

constexpr std::array<std::string_view, 6> kKoreanCharsets = {
    "euc-kr", "cp949", "ks_c_5601-1987", "ks_c_5601", "x-windows-949", "windows-949"};

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The value after "charset=" in text (quotes and blanks dropped), lower case; empty without one.
std::string CharsetIn(std::string_view text) {
  const std::string lower = platform::LowerCase(text);
  // From text/html; charset="EUC-KR" this gives euc-kr: the quote is skipped and the value ends at
  // the first character that is not a letter, digit, hyphen or underscore.
  const size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  size_t begin = at + 8;
  while (begin < lower.size() &&
         (lower[begin] == '"' || lower[begin] == '\'' || IsAsciiSpace(lower[begin]))) {
    ++begin;
  }
  size_t end = begin;
  while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) ||
                                lower[end] == '-' || lower[end] == '_')) {
    ++end;
  }
  return lower.substr(begin, end - begin);
}

// The charset of the first meta tag that names one.
std::string MetaCharset(std::string_view body) {
  const std::string head = platform::LowerCase(body.substr(0, kMetaSearchBytes));
  size_t at = 0;
  while ((at = head.find("<meta", at)) != std::string::npos) {
    const size_t end = head.find('>', at);
    // A tag cut off by the search limit has no '>' and is read to the end of the head.
    const std::string charset =
        CharsetIn(std::string_view(head).substr(at, end == std::string::npos ? end : end - at));
    if (!charset.empty()) return charset;
    // Steps past the five characters of "<meta", or the same tag would be found again without end.
    at += 5;
  }
  return {};
}

// The comparison is exact, so charset must already be lower case, as CharsetIn returns it.
bool IsKoreanCharset(std::string_view charset) {
  for (std::string_view korean : kKoreanCharsets) {
    if (charset == korean) return true;
  }
  return false;
}

const TPcreRegex& BlankRunRegex() {
  // Compiled on first use and kept for the calls after it.
  static const TPcreRegex regex(kBlankRunPattern, TPcreRegex::kCaseless | TPcreRegex::kMultiline);
  return regex;
}

// The src value after the first picture tag: its offset and the end of "\">" after it.
struct TPictureSrc {
  size_t TagBegin = std::string::npos;
  size_t ValueBegin = 0;
  size_t ValueEnd = 0;
  bool Found() const { return TagBegin != std::string::npos; }
};

TPictureSrc FindPictureSrc(std::string_view text) {
  TPictureSrc src;
  const size_t tag = text.find(kPictureTag);
  if (tag == std::string_view::npos) return src;
  size_t at = tag + kPictureTag.size();
  while ((at = text.find("src", at)) != std::string_view::npos) {
    // Only src followed by '=' and a double quote counts, with blanks allowed between them. In
    // srcset the next character is 's', so the search moves on.
    size_t next = at + 3;
    while (next < text.size() && IsAsciiSpace(text[next])) ++next;
    if (next < text.size() && text[next] == '=') {
      ++next;
      while (next < text.size() && IsAsciiSpace(text[next])) ++next;
      if (next < text.size() && text[next] == '"') {
        const size_t end = text.find(kPictureEnd, next + 1);
        // With no closing mark TagBegin stays npos, so Found() is false and the caller leaves the
        // text alone.
        if (end == std::string_view::npos) return src;
        src.TagBegin = tag;
        src.ValueBegin = next + 1;
        src.ValueEnd = end;
        return src;
      }
    }
    at += 3;
  }
  return src;
}

}  // namespace

std::string StockInfoPageURL(std::string_view hostURL, std::string_view stockCode, uint64_t tick) {
  std::string url(hostURL);
  url += kStockInfoFolder;
  url += stockCode;
  url += ".html?";
  url += std::to_string(tick);
  return url;
}

std::string StockInfoPictureURL(std::string_view hostURL, std::string_view pictureName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url(hostURL);
  url += kStockInfoFolder;
  for (const char c : pictureName) {
    const auto byte = static_cast<unsigned char>(c);
    // '%', '#' and '?' are printable but would change how the URL is read, so they are encoded
    // too: "a b#1.png" becomes a%20b%231.png. A '/' stays, which lets a name point into a
    // subfolder.
    if (byte > 0x20 && byte < 0x7F && c != '%' && c != '"' && c != '#' && c != '?') {
      url += c;
      continue;
    }
    url += '%';
    url += kHex[byte >> 4];
    url += kHex[byte & 0x0F];
  }
  return url;
}

std::string DecodeStockInfoText(std::string_view body, std::string_view contentType) {
  std::string charset = CharsetIn(contentType);
  // The meta tag is consulted only when the content type names no charset. A body declared as
  // UTF-8 that is not valid UTF-8 is still converted from CP949.
  if (charset.empty()) charset = MetaCharset(body);
  if (IsKoreanCharset(charset) || !platform::IsValidUtf8(body)) return platform::Cp949ToUtf8(body);
  return std::string(body);
}

std::string ReplaceBlankRuns(std::string_view text) {
  const std::vector<TPcreRegex::TMatch> matches = BlankRunRegex().Matches(text);
  if (matches.empty()) return std::string(text);
  // Later runs change only where they contain this exact text. If the first run is five plain
  // "&nbsp;", a later run of seven becomes a rule followed by two "&nbsp;".
  const TPcreRegex::TGroup& first = matches.front().Groups.front();
  return platform::StringReplace(text, text.substr(first.Offset, first.Length), kRule, true, false);
}

bool IsRelativePictureName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find("//") != std::string_view::npos || name.find('\\') != std::string_view::npos ||
      name.find(':') != std::string_view::npos) {
    return false;
  }
  for (const char c : name) {
    // The cast keeps bytes from 0x80 up out of the control range where char is signed, so Korean
    // names pass.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  size_t begin = 0;
  // Compares whole segments: "img/../x.png" is refused while "a..b.png" passes. The <= lets a
  // trailing slash end with one empty segment before the loop stops.
  while (begin <= name.size()) {
    size_t end = name.find('/', begin);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(begin, end - begin) == "..") return false;
    begin = end + 1;
  }
  return true;
}

TStockInfoPage ReadStockInfoPage(std::string_view text, std::string_view hostURL,
                                 const TStockInfoPageOptions& options) {
  TStockInfoPage page;
  if (text.empty()) return page;
  std::string html;
  if (options.BaseElement) {
    html = "<base href=\"";
    html += hostURL;
    html += kStockInfoFolder;
    html += "\">";
  }
  html += ReplaceBlankRuns(text);
  if (options.RemoveMetaCharset)
    html = platform::StringReplace(html, kMetaCharsetUtf8, "", true, false);
  // Searched after the edits above, because the offsets must fit html as it is now.
  const TPictureSrc src = FindPictureSrc(html);
  if (src.Found()) {
    page.PictureName = platform::Trim(
        std::string_view(html).substr(src.ValueBegin, src.ValueEnd - src.ValueBegin));
    if (options.RemovePictureTag) {
      // For <img src="logo.png"> at offset 0 the value ends at 18, so 20 characters go, the
      // closing quote and bracket included. The name was copied out before this.
      html.erase(src.TagBegin, src.ValueEnd + kPictureEnd.size() - src.TagBegin);
    }
  }
  // An empty name is refused as well, so a page without a picture tag needs no case of its own.
  page.PictureAllowed = IsRelativePictureName(page.PictureName);
  page.Html = std::move(html);
  return page;
}

}  // namespace StockInfo
