#pragma once
// What the messenger window says to its page "/TAVU/msg/msg.html": the message object of a
// stored message (compact JSON, keys in the page's order) and the script calls of the page's
// object `tavuMsg` that carry it. Texts go to the page as Base64 of their UTF-8 bytes inside
// script string literals, so nothing a message holds can end a literal. Headless; the
// user-interface thread (the stock parser belongs to it).

#include <cstdint>
#include <string>
#include <string_view>

#include "app/client/messenger/messenger_types.h"
#include "platform/date_time.h"

// The body with every stock code or name the stock parser finds replaced by the HTML-encoded
// text of <stocklink sc="code">found text</stocklink>; anchors are left as they are.
std::string MsgBodyWithStockLinks(const std::string& body);

// "t" (the short time) for a date of today's day, else "yyyy-mm-dd t".
std::string MsgDateText(platform::TDateTime date, platform::TDateTime now);

// {"info":{...},"msg":{...}[,"og":{...}][,"img":{...}][,"pdf":{...}]}; the message id as its
// whole 64-bit value.
std::string MsgPageObject(const TMessengerMsg& msg, const std::string& iconURL,
                          platform::TDateTime now);

// "tavuMsg.addMsg('<Base64 of the object>', 1 or 0)": 1 while a list is shown, 0 for a message
// that has just arrived.
std::string AddMsgScript(const TMessengerMsg& msg, const std::string& iconURL, bool inList,
                         platform::TDateTime now);
// "tavuMsg.delMsg(\"<Base64 of {cpId, chId, msgId}>\");"
std::string DelMsgScript(std::string_view cpId, std::string_view chId, int64_t msgId);

// The calls around a channel's list.
inline constexpr char kMsgClearScript[] = "tavuMsg.clear();";
inline constexpr char kMsgBeginUpdateScript[] = "tavuMsg.beginUpdate()";
inline constexpr char kMsgEndUpdateScript[] = "tavuMsg.endUpdate()";
inline constexpr char kMsgScrollDownScript[] = "tavuMsg.scrollDown();";

// `call(` + the text as a JSON string literal + `);`: the address can hold nothing that escapes
// the literal.
std::string ScriptCallWithText(std::string_view function, std::string_view text);
