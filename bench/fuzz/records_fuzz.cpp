// Feeds arbitrary bytes as a data-server array to the record readers and to a keyed collection:
// whole-list replacement, pushed changes and the array round trip; and the shared data records
// read by their field tables from the document and from the fast parser's frame, into a fresh
// record and into one kept from input to input, which must all agree.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/frame_value.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/data/shared_data_items.h"

namespace {

struct TPushTraits : TCustomItemTraits<TPushData> {
  static std::string Key(const TPushData& data) { return data.Title; }
};

class TPushItems final : public TCustomItemsWithMsg<TPushData, TPushTraits> {
 public:
  TPushItems() : TCustomItemsWithMsg(900, "Fuzz", 50) {}
};

template <class Fn>
void Tolerate(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception&) {
    // Readers refuse wrong element kinds by raising; only crashes and undefined behaviour count.
  }
}

// The record of either road written back; "!" for a refusal. The roads disagreeing is a fault.
template <class Record, class Value, class Read>
std::string ReadBack(const Value& value, Read read) {
  Record record;
  try {
    read(record, value);
  } catch (const EJsonConvertError&) {
    return "!";
  }
  return record.ToJA().dump();
}

// The same read into one record kept from input to input, as the frame road keeps one per list:
// nothing of an earlier input may show.
template <class Record>
std::string ReadBackReused(const Data::Types::TFrameValue& frame) {
  static Record reused;
  try {
    reused.FromFrame(frame);
  } catch (const EJsonConvertError&) {
    return "!";
  }
  return reused.ToJA().dump();
}

template <class Record>
bool SameOnEveryRoad(const TJsonArray& ja, const Data::Types::TFrameValue& frame) {
  const std::string document =
      ReadBack<Record>(ja, [](Record& r, const TJsonArray& v) { r.FromJA(v); });
  const std::string fresh = ReadBack<Record>(
      frame, [](Record& r, const Data::Types::TFrameValue& v) { r.FromFrame(v); });
  return document == fresh && ReadBackReused<Record>(frame) == fresh;
}

template <class... Records>
void CompareRoads(const TJsonArray& ja, const Data::Types::TFrameValue& frame) {
  if (!(SameOnEveryRoad<Records>(ja, frame) && ...)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto ja = TJsonArray::parse(text, nullptr, /*allow_exceptions=*/false);
  Tolerate([&] { TPushMsgInfo().FromJson(text); });
  if (!ja.is_array()) return 0;

  Tolerate([&] { TLoginReqWS().FromJA(ja); });
  Tolerate([&] { TLoginRespWS().FromJA(ja); });
  Tolerate([&] {
    TPushData push;
    push.FromJA(ja);
    push.ToJA();
  });

  TPushItems items;
  items.FromJA(ja);
  for (const auto& element : ja) {
    if (element.is_array()) items.ProcessItemChange(TItemChangeType::icUpdate, element, "x");
  }
  items.ToJA();

  static Data::Types::TFrameParser parser;
  Data::Types::TFrameValue frame;
  if (!parser.Parse(text, frame)) return 0;
  namespace SDI = Shared::Data::Items;
  CompareRoads<SDI::TExpertData, SDI::TStockCompData, SDI::TTopMarketCapData, SDI::TCPExpertData,
               SDI::TCompanyData, SDI::TExpertExData, SDI::TStockCompExData, SDI::TTopPicksExData,
               SDI::TPushExData, SDI::TTotalPickUpData, SDI::TTarvelnData,
               SDI::TTarvelnHistroyData, SDI::TIndexSPMChartData, SDI::TIndexSPSimpleData,
               SDI::TKWFilterData, SDI::TLiveStreamData, SDI::TMChartData>(ja, frame);
  return 0;
}
