/*
 * Converts the messenger's records to and from JSON arrays in which a field is known by its
 * position alone, so FromJA and ToJA of a record must keep the same order. A reader clears the
 * record first and leaves it cleared when the array is too short; a writer appends to the array it
 * is given. TMessengerMsg and TMessengerMsgFileUploadResp hold other records as nested arrays.
 * Text comes in through FromText and goes out through ToJson. The channel key used by the store
 * and the settings is built here as well.
 */
#include "app/client/messenger/messenger_types.h"

#include <cstddef>
#include <nlohmann/json.hpp>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/json_util.h"

namespace {

// Anything that is no array counts as empty, so the readers' minimum checks also reject a wrong
// kind before an element is touched.
size_t Count(const TJsonArray& ja) { return ja.is_array() ? ja.size() : 0; }

// A writer's target: null becomes an empty array; false for anything else that is no array.
bool ArrayTarget(TJsonArray& ja) {
  // An array that already has elements is kept and added to: a record written into an array of one
  // element starts at index 1, where its reader would not look for it.
  if (ja.is_null()) ja = TJsonArray::array();
  return ja.is_array();
}

// A nested record's element: an array, or null for a clear record; anything else raises.
const TJsonArray& Nested(const TJsonArray& ja, size_t i) {
  // The caller must have checked the count, since indexing a const array past its end is
  // undefined. Null may pass because Count makes it 0, which leaves the nested record cleared.
  const TJsonArray& element = ja[i];
  if (!element.is_array() && !element.is_null()) {
    throw EJsonConvertError("Invalid JSON cast of " + std::string(element.type_name()) +
                            " to array");
  }
  return element;
}

// UTC with three-digit milliseconds: ".5Z" would read back as 500 ms.
std::string DateTimeText(platform::TDateTime local) {
  return platform::DateToISO8601(platform::LocalToUniversal(local), /*inputIsUTC*/ true);
}

// The record read from text that looks like a JSON array; other text leaves it as it was. Text
// that looks like one but does not parse raises EJsonError.
template <class Record>
void FromText(Record& record, std::string_view jaText) {
  // This return comes before FromJA clears the record, and so does a parse error, so in both cases
  // the old contents survive. An array that parses but is too short does clear them.
  if (!TJsonUtil::IsJsonArray(jaText)) return;
  record.FromJA(json_util_detail::ParseOrThrow(jaText));
}

}  // namespace

// The new-array and text forms of a record, over its own writer.
#define TAVU_DEFINE_RECORD_FORMS(Type)                     \
  TJsonArray Type::ToJA() const {                          \
    TJsonArray ja = TJsonArray::array();                   \
    ToJA(ja);                                              \
    return ja;                                             \
  }                                                        \
  std::string Type::ToJson(bool compact) const {           \
    return TJsonUtil::ToText(ToJA(), /*pretty*/ !compact); \
  }

// Each type listed gets its two forms from its own ToJA(TJsonArray&), so a new field is added
// there and in FromJA, not here. The fresh array makes the fields start at index 0.
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgInfo)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgData)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgOGTagData)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgImageData)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgPDFData)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsg)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgListReq)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgDeleteReq)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgDeleteResp)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgFileUploadReq)
TAVU_DEFINE_RECORD_FORMS(TMessengerMsgFileUploadResp)

std::string MessengerMsgTypeText(TMessengerMsgType msgType) {
  // The value may be a number outside the enumeration, because TMessengerMsgInfo::FromJA casts
  // without a check; such a value passes all cases and gives the empty text.
  switch (msgType) {
    case TMessengerMsgType::mtMarketConditions:
      return "시황";
    case TMessengerMsgType::mtExpert:
      return "전문가";
    case TMessengerMsgType::mtNone:
      break;
  }
  return {};
}

std::string MessengerMsgTypeBriefingTitle(TMessengerMsgType msgType) {
  return MessengerMsgTypeText(msgType) + " 브리핑";
}

std::string MessengerChannelKey(std::string_view cpId, std::string_view chId) {
  // The closing bar keeps apart what is appended later: without it, channel "b" with id 12 and
  // channel "b1" with id 2 would both end in "b12". The ids go in as they are, so distinct keys
  // rest on ids without a bar.
  std::string key(cpId);
  key += '|';
  key += chId;
  key += '|';
  return key;
}

// --- TMessengerMsgInfo ---

void TMessengerMsgInfo::FromJA(const TJsonArray& dataJA) {
  Clear();
  const size_t count = Count(dataJA);
  // Two lengths are understood: five elements without the names, seven with them. Six are read
  // like five, and elements after the seventh are ignored.
  if (count < 5) return;
  MsgId = JsonToInt64(dataJA[0]);
  TimeStamp = JsonToDateTime(dataJA[1]);
  CpId = JsonToText(dataJA[2]);
  ChId = JsonToText(dataJA[3]);
  // The number is cast unchecked, so a type unknown here is kept and written out again as the same
  // number.
  MsgType = static_cast<TMessengerMsgType>(JsonToInt(dataJA[4]));
  if (count < 7) return;
  CpName = JsonToText(dataJA[5]);
  ChName = JsonToText(dataJA[6]);
}

void TMessengerMsgInfo::FromJAText(std::string_view jaText) { FromText(*this, jaText); }

// The names are always written, even when empty, so the output has the long form of seven
// elements.
void TMessengerMsgInfo::ToJA(TJsonArray& dataJA) const {
  if (!ArrayTarget(dataJA)) return;
  dataJA.push_back(MsgId);
  dataJA.push_back(DateTimeText(TimeStamp));
  dataJA.push_back(CpId);
  dataJA.push_back(ChId);
  dataJA.push_back(static_cast<int>(MsgType));
  dataJA.push_back(CpName);
  dataJA.push_back(ChName);
}

// --- TMessengerMsgData ---

void TMessengerMsgData::FromJA(const TJsonArray& dataJA) {
  Clear();
  // All or nothing: with three elements no field is read, not even those present.
  if (Count(dataJA) < 4) return;
  Title = JsonToText(dataJA[0]);
  Date = JsonToDateTime(dataJA[1]);
  Icon = JsonToText(dataJA[2]);
  Body = JsonToText(dataJA[3]);
}

void TMessengerMsgData::ToJA(TJsonArray& dataJA) const {
  if (!ArrayTarget(dataJA)) return;
  dataJA.push_back(Title);
  dataJA.push_back(DateTimeText(Date));
  dataJA.push_back(Icon);
  dataJA.push_back(Body);
}

// --- TMessengerMsgOGTagData ---

void TMessengerMsgOGTagData::FromJA(const TJsonArray& dataJA) {
  Clear();
  if (Count(dataJA) < 8) return;
  Image = JsonToText(dataJA[0]);
  Title = JsonToText(dataJA[1]);
  Description = JsonToText(dataJA[2]);
  URL = JsonToText(dataJA[3]);
  ArticleAuthor = JsonToText(dataJA[4]);
  // This date stays text in both directions, so it is written back without the conversion to UTC
  // that the other records' times go through.
  RegDateText = JsonToText(dataJA[5]);
  ImageWidth = JsonToInt(dataJA[6]);
  ImageHeight = JsonToInt(dataJA[7]);
}

void TMessengerMsgOGTagData::ToJA(TJsonArray& dataJA) const {
  if (!ArrayTarget(dataJA)) return;
  dataJA.push_back(Image);
  dataJA.push_back(Title);
  dataJA.push_back(Description);
  dataJA.push_back(URL);
  dataJA.push_back(ArticleAuthor);
  dataJA.push_back(RegDateText);
  dataJA.push_back(ImageWidth);
  dataJA.push_back(ImageHeight);
}

// --- TMessengerMsgImageData ---

void TMessengerMsgImageData::FromJA(const TJsonArray& dataJA) {
  Clear();
  if (Count(dataJA) < 1) return;
  ImageUrl = JsonToText(dataJA[0]);
}

void TMessengerMsgImageData::ToJA(TJsonArray& dataJA) const {
  if (!ArrayTarget(dataJA)) return;
  dataJA.push_back(ImageUrl);
}

// --- TMessengerMsgPDFData ---

void TMessengerMsgPDFData::FromJA(const TJsonArray& dataJA) {
  Clear();
  const size_t count = Count(dataJA);
  // URL and title are required, the other three fields optional from the end. With four elements
  // the file name and the link flag are read and ImgURL stays as Clear left it.
  if (count < 2) return;
  URL = JsonToText(dataJA[0]);
  Title = JsonToText(dataJA[1]);
  if (count >= 3) FileName = JsonToText(dataJA[2]);
  if (count >= 4) IsIntLink = JsonToBool(dataJA[3]);
  if (count >= 5) ImgURL = JsonToText(dataJA[4]);
}

void TMessengerMsgPDFData::ToJA(TJsonArray& dataJA) const {
  if (!ArrayTarget(dataJA)) return;
  dataJA.push_back(URL);
  dataJA.push_back(Title);
  dataJA.push_back(FileName);
  dataJA.push_back(IsIntLink);
  dataJA.push_back(ImgURL);
}

// --- TMessengerMsg ---

void TMessengerMsg::FromJA(const TJsonArray& dataJA) {
  Clear();
  const size_t count = Count(dataJA);
  // The first four parts must be there, though each may be null; the PDF part may be missing, and
  // PDFData then stays cleared.
  if (count < 4) return;
  // An element of a wrong kind raises midway: if the third is a string, InfoData and MsgData are
  // already filled. After an exception the record is partly read and should not be used.
  InfoData.FromJA(Nested(dataJA, 0));
  MsgData.FromJA(Nested(dataJA, 1));
  OGTagData.FromJA(Nested(dataJA, 2));
  ImageData.FromJA(Nested(dataJA, 3));
  if (count >= 5) PDFData.FromJA(Nested(dataJA, 4));
}

void TMessengerMsg::FromJAText(std::string_view jaText) { FromText(*this, jaText); }

void TMessengerMsg::ToJA(TJsonArray& dataJA) const {
  if (!ArrayTarget(dataJA)) return;
  // Each part is pushed as an array of its own. Passing dataJA on to the parts would string all
  // their fields together in one flat array, which FromJA cannot read.
  dataJA.push_back(InfoData.ToJA());
  dataJA.push_back(MsgData.ToJA());
  dataJA.push_back(OGTagData.ToJA());
  dataJA.push_back(ImageData.ToJA());
  dataJA.push_back(PDFData.ToJA());
}

// --- TMessengerMsgListReq ---

void TMessengerMsgListReq::FromJA(const TJsonArray& dataJA) {
  Clear();
  if (Count(dataJA) < 3) return;
  CpId = JsonToText(dataJA[0]);
  ChId = JsonToText(dataJA[1]);
  LastDate = JsonToDateTime(dataJA[2]);
}

void TMessengerMsgListReq::ToJA(TJsonArray& dataJA) const {
  if (!ArrayTarget(dataJA)) return;
  dataJA.push_back(CpId);
  dataJA.push_back(ChId);
  dataJA.push_back(DateTimeText(LastDate));
}

// --- TMessengerMsgDeleteReq, TMessengerMsgDeleteResp ---

namespace {

// Works for any record with Clear, CpId, ChId and MsgId, so the delete request and its response
// share one layout, as they do in WriteMsgKey. The id is read as 64 bits to keep large values
// whole.
template <class Record>
void ReadMsgKey(Record& record, const TJsonArray& dataJA) {
  record.Clear();
  if (Count(dataJA) < 3) return;
  record.CpId = JsonToText(dataJA[0]);
  record.ChId = JsonToText(dataJA[1]);
  record.MsgId = JsonToInt64(dataJA[2]);
}

template <class Record>
void WriteMsgKey(const Record& record, TJsonArray& dataJA) {
  if (!ArrayTarget(dataJA)) return;
  dataJA.push_back(record.CpId);
  dataJA.push_back(record.ChId);
  dataJA.push_back(record.MsgId);
}

}  // namespace

void TMessengerMsgDeleteReq::FromJA(const TJsonArray& dataJA) { ReadMsgKey(*this, dataJA); }
void TMessengerMsgDeleteReq::ToJA(TJsonArray& dataJA) const { WriteMsgKey(*this, dataJA); }

void TMessengerMsgDeleteResp::FromJA(const TJsonArray& dataJA) { ReadMsgKey(*this, dataJA); }
void TMessengerMsgDeleteResp::ToJA(TJsonArray& dataJA) const { WriteMsgKey(*this, dataJA); }

// --- TMessengerMsgFileUploadReq ---

void TMessengerMsgFileUploadReq::FromJA(const TJsonArray& dataJA) {
  Clear();
  if (Count(dataJA) < 4) return;
  CpId = JsonToText(dataJA[0]);
  ChId = JsonToText(dataJA[1]);
  TimeStamp = JsonToDateTime(dataJA[2]);
  FileName = JsonToText(dataJA[3]);
}

// Inside FromText the parsed value selects the array overload of FromJA, so this overload does not
// call itself.
void TMessengerMsgFileUploadReq::FromJA(std::string_view jaText) { FromText(*this, jaText); }

void TMessengerMsgFileUploadReq::ToJA(TJsonArray& dataJA) const {
  if (!ArrayTarget(dataJA)) return;
  dataJA.push_back(CpId);
  dataJA.push_back(ChId);
  dataJA.push_back(DateTimeText(TimeStamp));
  dataJA.push_back(FileName);
}

// --- TMessengerMsgFileUploadResp ---

void TMessengerMsgFileUploadResp::FromJA(const TJsonArray& dataJA) {
  Clear();
  if (Count(dataJA) < 3) return;
  // The request comes back as a nested array at index 0, and null there leaves Req cleared. The
  // FileName read next is the response's own, separate from Req.FileName.
  Req.FromJA(Nested(dataJA, 0));
  FileName = JsonToText(dataJA[1]);
  URL = JsonToText(dataJA[2]);
}

void TMessengerMsgFileUploadResp::FromJA(std::string_view jaText) { FromText(*this, jaText); }

void TMessengerMsgFileUploadResp::ToJA(TJsonArray& dataJA) const {
  if (!ArrayTarget(dataJA)) return;
  dataJA.push_back(Req.ToJA());
  dataJA.push_back(FileName);
  dataJA.push_back(URL);
}
