/*
 * Turns a stored message into script text for the page. AddMsgScript is the outer step:
 * MsgPageObject builds the JSON, with body and date prepared by MsgBodyWithStockLinks and
 * MsgDateText, and the result goes Base64-encoded into the call. DelMsgScript carries just the
 * three ids in the same way, while ScriptCallWithText passes its text as a JSON literal. Nothing
 * is kept between calls; the current time and the icon address come in as arguments.
 */
#include "app/client/messenger/messenger_page_calls.h"

#include <nlohmann/json.hpp>

#include "app/client/messenger/messenger_utils.h"
#include "app/foundation/data/stock_parser.h"
#include "platform/format.h"

namespace {

using Json = nlohmann::ordered_json;

// Going byte by byte is right for UTF-8 too, because the four characters are ASCII and their bytes
// never occur inside a multi-byte character.
std::string HtmlEncoded(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 32);
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

// By default dump throws on invalid UTF-8; the replace handler puts U+FFFD there instead, so a
// damaged message text still reaches the page. The indent of -1 keeps the output on one line.
std::string JsonText(const Json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string MsgBodyWithStockLinks(const std::string& body) {
  namespace SP = Shared::Module::StockParser;
  std::string newText;
  SP::StockParser().Parse(
      body, newText,
      [](const SP::TStockInfoFound& found, const std::string& text, std::string& replacement) {
        // Tag and found text are encoded together, so the replacement itself holds no raw angle
        // bracket or quote.
        replacement = HtmlEncoded("<stocklink sc=\"" + found.StockCode + "\">" + text +
                                  "</stocklink>");
      });
  return newText;
}

std::string MsgDateText(platform::TDateTime date, platform::TDateTime now) {
  // Calendar days are compared, not elapsed hours: a message of 23:59 seen two minutes later, at
  // 00:01, already gets the full date.
  if (platform::DateOf(date) == platform::DateOf(now)) return platform::FormatDateTime("t", date);
  return platform::FormatDateTime("yyyy-mm-dd t", date);
}

std::string MsgPageObject(const TMessengerMsg& msg, const std::string& iconURL,
                          platform::TDateTime now) {
  // The ordered JSON type keeps keys in the order of insertion, so the order of the assignments
  // below is the order of the output.
  Json object;
  object["info"] = {{"cpId", msg.InfoData.CpId},
                    {"chId", msg.InfoData.ChId},
                    {"msgId", msg.InfoData.MsgId},
                    {"msgType", static_cast<int>(msg.InfoData.MsgType)}};
  object["msg"] = {{"msgTitle", msg.MsgData.Title},
                   {"msgBody", MsgBodyWithStockLinks(msg.MsgData.Body)},
                   {"msgIcon", iconURL},
                   {"msgDate", MsgDateText(msg.MsgData.Date, now)}};
  const TMessengerMsgOGTagData& og = msg.OGTagData;
  // The optional parts hang on their address alone: a preview with a title but no URL is left out
  // entirely.
  if (!og.URL.empty()) {
    object["og"] = {{"ogImage", og.Image},
                    {"ogTitle", og.Title},
                    {"ogDescription", og.Description},
                    {"ogArticleAuthor", og.ArticleAuthor},
                    {"ogURL", og.URL}};
  }
  if (!msg.ImageData.ImageUrl.empty()) object["img"] = {{"imgURL", msg.ImageData.ImageUrl}};
  const TMessengerMsgPDFData& pdf = msg.PDFData;
  // The description repeats the title, or the URL when the title is empty.
  if (!pdf.URL.empty()) {
    object["pdf"] = {{"pdfURL", pdf.URL},
                     {"pdfTitle", pdf.Title},
                     {"pdfDesc", pdf.Title.empty() ? pdf.URL : pdf.Title},
                     {"pdfFileName", pdf.FileName},
                     {"pdfIsIntLink", pdf.IsIntLink},
                     {"pdfImgURL", pdf.ImgURL}};
  }
  return JsonText(object);
}

std::string AddMsgScript(const TMessengerMsg& msg, const std::string& iconURL, bool inList,
                         platform::TDateTime now) {
  // Base64 has no quote, so the literal needs no escaping.
  return "tavuMsg.addMsg('" + EncodeBase64Text(MsgPageObject(msg, iconURL, now)) + "', " +
         (inList ? "1" : "0") + ")";
}

std::string DelMsgScript(std::string_view cpId, std::string_view chId, int64_t msgId) {
  const Json object = {{"cpId", cpId}, {"chId", chId}, {"msgId", msgId}};
  return "tavuMsg.delMsg(\"" + EncodeBase64Text(JsonText(object)) + "\");";
}

std::string ScriptCallWithText(std::string_view function, std::string_view text) {
  // JSON leaves U+2028 and U+2029 raw, and older script engines end a line at them.
  std::string literal = JsonText(Json(std::string(text)));
  for (const std::string_view separator : {"\u2028", "\u2029"}) {
    // The search resumes at the same offset. The escape just put there is plain ASCII and cannot
    // match again, so the loop moves on and ends.
    for (size_t at = literal.find(separator); at != std::string::npos;
         at = literal.find(separator, at)) {
      literal.replace(at, separator.size(), separator == "\u2028" ? "\\u2028" : "\\u2029");
    }
  }
  return std::string(function) + "(" + literal + ");";
}
