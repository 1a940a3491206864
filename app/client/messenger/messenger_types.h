#pragma once
// The messenger's records and their positional JSON-array forms (fields in declaration order, a
// nested record as a nested array), the message types with their display texts, and the two
// in-process messages the messenger windows send to the main window. Readers clear the record
// first and read nothing from a value that is no array or is too short (longer arrays are fine);
// an element of the wrong kind raises EJsonConvertError (app/foundation/data/json_convert.h) to the
// caller. Date-times are written as UTC text with three-digit milliseconds and read from such text
// (any number of fraction digits) or from a day number. Plain values; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"

// Stored as its ordinal.
enum class TMessengerMsgType { mtMarketConditions = 0, mtExpert = 1, mtNone = 2 };

// "시황", "전문가", empty for mtNone and for an ordinal outside the enumeration.
std::string MessengerMsgTypeText(TMessengerMsgType msgType);
// The display text followed by " 브리핑".
std::string MessengerMsgTypeBriefingTitle(TMessengerMsgType msgType);

// "<cpId>|<chId>|": how the store, the alarm switches and the windows name a channel.
std::string MessengerChannelKey(std::string_view cpId, std::string_view chId);

// The forms every record has beside its fields: Clear empties every field; FromJA clears, then
// reads the array when it has the elements the record needs; ToJA appends every field in order
// to a given array (nothing for a value that is no array, null becomes one) or makes a new one;
// ToJson writes the array compact or indented.
#define TAVU_MESSENGER_RECORD_FORMS(Type) \
  void Clear() { *this = Type(); }        \
  void FromJA(const TJsonArray& dataJA);  \
  void ToJA(TJsonArray& dataJA) const;    \
  TJsonArray ToJA() const;                \
  std::string ToJson(bool compact = true) const;

// [MsgId, TimeStamp, CpId, ChId, MsgType, CpName, ChName]
struct TMessengerMsgInfo {
  int64_t MsgId = 0;
  platform::TDateTime TimeStamp = 0;
  std::string CpId;  // the company (content provider)
  std::string ChId;  // the channel within it
  TMessengerMsgType MsgType = TMessengerMsgType::mtMarketConditions;
  std::string CpName;
  std::string ChName;

  // FromJA needs 5 elements; CpName and ChName only from 7.
  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgInfo)
  void Update(int64_t msgId, platform::TDateTime timeStamp) {
    MsgId = msgId;
    TimeStamp = timeStamp;
  }
  // FromJA of the text when it looks like a JSON array; otherwise the record stays as it was.
  void FromJAText(std::string_view jaText);
};

// [Title, Date, Icon, Body]: the visible message; Body may hold HTML anchors.
struct TMessengerMsgData {
  std::string Title;
  platform::TDateTime Date = 0;
  std::string Icon;
  std::string Body;

  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgData)
};

// [Image, Title, Description, URL, ArticleAuthor, RegDateText, ImageWidth, ImageHeight]: the
// link preview.
struct TMessengerMsgOGTagData {
  std::string Image;
  std::string Title;
  std::string Description;
  std::string URL;
  std::string ArticleAuthor;
  std::string RegDateText;
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;

  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgOGTagData)
};

// [ImageUrl]
struct TMessengerMsgImageData {
  std::string ImageUrl;

  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgImageData)
};

// [URL, Title, FileName, IsIntLink, ImgURL]: an attached PDF document.
struct TMessengerMsgPDFData {
  std::string URL;
  std::string Title;
  std::string FileName;
  bool IsIntLink = false;  // the address is the maker's own
  std::string ImgURL;

  // FromJA needs 2 elements; FileName from 3, IsIntLink from 4, ImgURL from 5.
  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgPDFData)
};

// [InfoData, MsgData, OGTagData, ImageData, PDFData], each a nested array.
struct TMessengerMsg {
  TMessengerMsgInfo InfoData;
  TMessengerMsgData MsgData;
  TMessengerMsgOGTagData OGTagData;
  TMessengerMsgImageData ImageData;
  TMessengerMsgPDFData PDFData;

  // FromJA needs 4 nested arrays; PDFData only from 5.
  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsg)
  void UpdateInfoData(const TMessengerMsgInfo& value) { InfoData = value; }
  void UpdateMsgData(const TMessengerMsgData& value) { MsgData = value; }
  void UpdateMsgOGTagData(const TMessengerMsgOGTagData& value) { OGTagData = value; }
  void UpdateMsgImageData(const TMessengerMsgImageData& value) { ImageData = value; }
  void UpdateMsgPDFData(const TMessengerMsgPDFData& value) { PDFData = value; }
  void FromJAText(std::string_view jaText);
};

// [CpId, ChId, LastDate]: the messages of a channel from LastDate on.
struct TMessengerMsgListReq {
  std::string CpId;
  std::string ChId;
  platform::TDateTime LastDate = 0;

  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgListReq)
};

// [CpId, ChId, MsgId]
struct TMessengerMsgDeleteReq {
  std::string CpId;
  std::string ChId;
  int64_t MsgId = 0;

  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgDeleteReq)
};

// [CpId, ChId, MsgId]
struct TMessengerMsgDeleteResp {
  std::string CpId;
  std::string ChId;
  int64_t MsgId = 0;

  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgDeleteResp)
};

// [CpId, ChId, TimeStamp, FileName]
struct TMessengerMsgFileUploadReq {
  std::string CpId;
  std::string ChId;
  platform::TDateTime TimeStamp = 0;
  std::string FileName;

  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgFileUploadReq)
  // FromJA of the text when it looks like a JSON array; otherwise the record stays as it was.
  // (Texts of every kind take this form rather than becoming a JSON string.)
  void FromJA(std::string_view jaText);
  void FromJA(const std::string& jaText) { FromJA(std::string_view(jaText)); }
  void FromJA(const char* jaText) { FromJA(std::string_view(jaText)); }
};

// [Req, FileName, URL], Req a nested array.
struct TMessengerMsgFileUploadResp {
  TMessengerMsgFileUploadReq Req;
  std::string FileName;
  std::string URL;

  TAVU_MESSENGER_RECORD_FORMS(TMessengerMsgFileUploadResp)
  void FromJA(std::string_view jaText);
  void FromJA(const std::string& jaText) { FromJA(std::string_view(jaText)); }
  void FromJA(const char* jaText) { FromJA(std::string_view(jaText)); }
};

// Which item of an expert's menu the user chose, for which expert. No JSON form.
struct TMessengerMenuItemData {
  int32_t MenuItemId = 0;
  std::string ExpId;

  static TMessengerMenuItemData Create(int32_t menuItemId, std::string expId) {
    return {menuItemId, std::move(expId)};
  }
};

// The stock code of a stock link the user clicked in a messenger page.
class TMsgStockLink : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};

// The user chose an item of an expert's menu.
class TMsgMessengerMenuItem : public platform::TMessage<TMessengerMenuItemData> {
 public:
  using TMessage::TMessage;
};
