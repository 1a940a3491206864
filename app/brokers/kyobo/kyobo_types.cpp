/*
 * Turns the fixed-width replies of the control into JSON by means of tables instead of one parser
 * per TR. FindReplyDef picks the layout for a TR code, ReadTRReply walks the reply with it as
 * head, run of records and next key, and ReadRecord converts the fields of one record by their
 * declared reading. JText, JInt and JReal are then the tolerant way to take values out of that
 * JSON, whatever type the table gave them. A wrong offset or size in a table raises no error; it
 * silently shifts the values read, so the tables and the sizes in kReplyDefs must change together.
 */
#include "app/brokers/kyobo/kyobo_types.h"

#include <algorithm>
#include <array>

#include "app/brokers/kyobo/custom_comm_agent.h"
#include "app/brokers/kyobo/record_view.h"
#include "platform/format.h"
#include "platform/text.h"

namespace OpenApi::Libs::Kyobo::Types {

namespace {

using Records::TRecordView;
using R = TReadAs;

// In this table, as in most below, a field starts where the one before it ends, and the last
// offset plus its width is the record size in kReplyDefs: here 1 + 10 = 11.
constexpr TFieldDef kSAAA000Q7Out[] = {
    {"verified", 0, 1, R::raText},
    {"errorCount", 1, 10, R::raText},
};

// The fields run without a gap to 862 + 18 = 880, the size given in kReplyDefs. Inserting or
// widening one moves the offsets after it and that size.
constexpr TFieldDef kSACA314Q1Out[] = {
    {"nxdy_bzop_date", 0, 8, R::raText},
    {"nxdy_dpsg_cash", 8, 18, R::raInt},
    {"nxdy_dprv", 26, 18, R::raInt},
    {"nxdy_byng_amt", 44, 18, R::raInt},
    {"nxdy_slng_amt", 62, 18, R::raInt},
    {"nxdy_stlm_schl_amt", 80, 18, R::raInt},
    {"n2dy_bzop_date", 98, 8, R::raText},
    {"n2dy_dpsg_cash", 106, 18, R::raInt},
    {"n2dy_dprv", 124, 18, R::raInt},
    {"n2dy_byng_amt", 142, 18, R::raInt},
    {"n2dy_slng_amt", 160, 18, R::raInt},
    {"n2dy_stlm_schl_amt", 178, 18, R::raInt},
    {"dprv", 196, 18, R::raInt},
    {"fngd_vltn_amt", 214, 18, R::raInt},
    {"cash_mrgn", 232, 18, R::raInt},
    {"crdt_loan_cash_mrgn", 250, 18, R::raInt},
    {"crdt_cltr_cash_amt", 268, 18, R::raInt},
    {"add_cltr_cash_amt", 286, 18, R::raInt},
    {"stlm_slng_amt", 304, 18, R::raInt},
    {"rcvb_scrt_scrm_amt", 322, 18, R::raInt},
    {"chck_mnrc_amt", 340, 18, R::raInt},
    {"etc_chck_mnrc_amt", 358, 18, R::raInt},
    {"rstr_amt", 376, 18, R::raInt},
    {"wtmn_able_cash_amt", 394, 18, R::raInt},
    {"oder_able_cash_amt", 412, 18, R::raInt},
    {"sbsn_amt", 430, 18, R::raInt},
    {"sbsn_mrgn", 448, 18, R::raInt},
    {"crdt_loan_sbsn_mrgn", 466, 18, R::raInt},
    {"crdt_cltr_sbsn_amt", 484, 18, R::raInt},
    {"add_cltr_sbsn_amt", 502, 18, R::raInt},
    {"stlm_sbsn_sbtr_amt", 520, 18, R::raInt},
    {"wtmn_able_sbsn_amt", 538, 18, R::raInt},
    {"oder_able_sbsn_amt", 556, 18, R::raInt},
    {"crdt_ln_amt", 574, 18, R::raInt},
    {"crdt_stln_amt", 592, 18, R::raInt},
    {"dbcr_cltr_amt", 610, 18, R::raInt},
    {"dpsg_cltr_loan_amt", 628, 18, R::raInt},
    {"slng_cltr_loan_amt", 646, 18, R::raInt},
    {"cash_ramt", 664, 18, R::raInt},
    {"rcvb_crdt_ints", 682, 18, R::raInt},
    {"etc_ramt", 700, 18, R::raInt},
    {"nnpy_crdt_amt", 718, 18, R::raInt},
    {"crdt_stup_grmn", 736, 18, R::raInt},
    {"stln_vltn_amt", 754, 18, R::raInt},
    {"cltr_insf_amt", 772, 18, R::raInt},
    {"stck_cstm_mrgn_grcd", 790, 2, R::raText},
    {"stck_cstm_mrgn_grd_name", 792, 60, R::raText},
    {"crdt_agrm_yn_name", 852, 4, R::raText},
    {"cncd_base_cltr_rate", 856, 6, R::raText},
    {"cncd_base_cltr_insf_amt", 862, 18, R::raText},
};

// nRecCount stays text here; ReadTRReply finds it by this name and turns it into a number, so the
// name must match the CountField of the reply's row.
constexpr TFieldDef kSACA609Q1Head[] = {
    {"acno", 0, 11, R::raText},
    {"slby_fee_rt", 11, 19, R::raInt},
    {"thdy_prls_tamt", 30, 18, R::raInt},
    {"nRecCount", 48, 5, R::raText},
};

constexpr TFieldDef kSACA609Q1Rec[] = {
    {"acno", 0, 11, R::raText},
    {"crbl_dtcd", 11, 1, R::raText},
    {"crbl_dstn_name", 12, 20, R::raText},
    {"itms_code", 32, 12, R::raShortCode},
    {"itms_name", 44, 100, R::raText},
    {"cmph_sptx_dtcd", 144, 1, R::raText},
    {"crbl_qnty", 145, 18, R::raReal},
    {"byng_amt", 163, 18, R::raInt},
    {"cncd_base_crbl_qnty", 181, 18, R::raInt},
    {"cncd_base_byng_amt", 199, 18, R::raInt},
    {"buyn_unpr", 217, 18, R::raInt},
    {"bep_unpr", 235, 18, R::raInt},
    {"tday_slng_cncd_qnty", 253, 18, R::raReal},
    {"tday_slng_cncd_amt", 271, 18, R::raReal},
    {"tday_byng_cncd_qnty", 289, 18, R::raReal},
    {"tday_byng_cncd_amt", 307, 18, R::raReal},
    {"prdy_slng_cncd_qnty", 325, 18, R::raReal},
    {"prdy_slng_cncd_amt", 343, 18, R::raReal},
    {"prdy_byng_cncd_qnty", 361, 18, R::raReal},
    {"prdy_byng_cncd_amt", 379, 18, R::raReal},
    {"wrhs_schl_qnty", 397, 18, R::raInt},
    {"prdy_clpr", 415, 18, R::raInt},
    {"itms_stpr", 433, 18, R::raInt},
    {"vltn_amt", 451, 18, R::raInt},
    {"unrl_prls", 469, 18, R::raInt},
    {"unrl_bnrt", 487, 15, R::raReal},
    {"txch_amt", 502, 18, R::raInt},
    {"slby_fee", 520, 18, R::raReal},
    {"bond_qnty_unit_undr_qnty", 538, 18, R::raInt},
    {"crdt_dtcd", 556, 2, R::raText},
    {"ftrs_lnkd_acno", 558, 11, R::raText},
    {"byng_date", 569, 8, R::raText},
    {"expt_date", 577, 8, R::raText},
    {"slng_able_qnty", 585, 15, R::raInt},
    {"thdy_prls_amt", 600, 18, R::raInt},
};

// The stock code is plain text here, while the same-named field of the record goes through the
// short-code rule, so the two need not compare equal.
constexpr TFieldDef kSACA609Q1Next[] = {
    {"crbl_dtcd", 0, 1, R::raText},
    {"itms_code", 1, 12, R::raText},
    {"crdt_dtcd", 13, 2, R::raText},
    {"byng_date", 15, 8, R::raText},
    {"crbl_srno", 23, 10, R::raText},
};

constexpr TFieldDef kSACA073Q2Rec[] = {
    {"oder_date", 0, 8, R::raText},
    {"mrkt_dtcd", 8, 1, R::raText},
    {"oder_no", 9, 10, R::raIntText},
    {"oror_no", 19, 10, R::raIntText},
    {"itms_code", 29, 12, R::raShortCode},
    {"intg_itms_krn_abwr_name", 41, 100, R::raText},
    {"slby_dtcd", 141, 1, R::raText},
    {"aspr_ptcd", 142, 1, R::raText},
    {"oder_qnty", 143, 18, R::raInt},
    {"oder_unpr", 161, 18, R::raInt},
    {"cncd_qnty", 179, 18, R::raInt},
    {"cncd_unpr", 197, 18, R::raInt},
    {"cncd_sum_qnty", 215, 18, R::raInt},
    {"ncnt_qnty", 233, 18, R::raInt},
    {"crct_cncl_dtcd", 251, 1, R::raIntText},
    {"loan_date", 252, 8, R::raText},
    {"rgsn_id", 260, 12, R::raText},
    {"cnfm_qnty", 272, 18, R::raInt},
    {"chnl_dtcd", 290, 2, R::raText},
    {"crdt_trns_dtcd", 292, 2, R::raText},
    {"oder_detm", 294, 9, R::raText},
    {"oder_trtm_sts_dtcd", 303, 1, R::raText},
    {"oder_trtm_sts_dstn_name", 304, 40, R::raText},
    {"rjct_ptcd", 344, 4, R::raText},
    {"rjct_ptrn_name", 348, 100, R::raText},
    {"cncd_detm", 448, 9, R::raText},
    {"byng_date", 457, 8, R::raText},
    {"sptx_dtcd", 465, 1, R::raText},
    {"frml_ovtm_dtcd", 466, 1, R::raText},
    {"mncm_indc_no", 467, 12, R::raText},
    {"aspr_ptrn_name", 479, 40, R::raText},
    {"acno", 519, 11, R::raText},
    {"ftrs_sbsn_dtcd", 530, 1, R::raText},
    {"ftrs_lnkd_acno", 531, 11, R::raText},
    {"oder_syst_dtcd", 542, 2, R::raText},
};

constexpr TFieldDef kSACA073Q2Next[] = {
    {"oder_no", 0, 10, R::raText},
    {"acct_mngm_opun_code", 10, 3, R::raText},
    {"cncd_no", 13, 11, R::raText},
    {"cncd_unpr", 24, 18, R::raInt},
};

// The fields the core reads; the others of the record are not named.
constexpr TFieldDef kSACZ118Q1Out[] = {
    {"shcn_cncd_amt", 18, 18, R::raReal},
    {"slng_cncd_amt", 54, 18, R::raReal},
    {"rlzt_prls_tamt", 72, 18, R::raReal},
    {"unrl_prls_tamt", 90, 18, R::raReal},
    {"slby_earn", 108, 18, R::raReal},
    {"slby_bnrt", 126, 14, R::raReal},
    {"xpen_tamt", 140, 18, R::raReal},
};

constexpr TFieldDef kSACA001U1Out[] = {
    {"oder_no", 0, 20, R::raText},   {"chnl_oder_no", 20, 20, R::raText},
    {"msg_dtcd", 40, 1, R::raText},  {"msg1", 41, 35, R::raText},
    {"msg2", 76, 35, R::raText},     {"msg3", 111, 35, R::raText},
};

// Close to the layout above but not interchangeable with it: oder_no is 10 bytes wide instead of
// 20, which moves the later fields 10 bytes forward.
constexpr TFieldDef kSACA002U1Out[] = {
    {"oder_no", 0, 10, R::raText},   {"chnl_oder_no", 10, 20, R::raText},
    {"msg_dtcd", 30, 1, R::raText},  {"msg1", 31, 35, R::raText},
    {"msg2", 66, 35, R::raText},     {"msg3", 101, 35, R::raText},
};

// A record size of 0 is the mark by which ReadTRReply knows that a reply has no run.
constexpr TRecordDef kNone{0, {}};

// There are two ways to give the count of a run. SACA609Q1 names a field of its 53-byte head.
// SACA073Q2 has a 5-byte head without fields, and its CountWidth of 5 reads those same bytes as
// the count, so its Head comes out as an empty object.
const TReplyDef kReplyDefs[] = {
    {"SAAA000Q7", {11, kSAAA000Q7Out}, kNone, kNone},
    {"SACA314Q1", {880, kSACA314Q1Out}, kNone, kNone},
    {"SACA609Q1", {53, kSACA609Q1Head}, {618, kSACA609Q1Rec}, {33, kSACA609Q1Next}, "nRecCount"},
    {"SACA073Q2", {5, {}}, {544, kSACA073Q2Rec}, {42, kSACA073Q2Next}, nullptr, 5},
    {"SACZ118Q1", {163, kSACZ118Q1Out}, kNone, kNone},
    {"SACA001U1", {146, kSACA001U1Out}, kNone, kNone},
    {"SACA002U1", {136, kSACA002U1Out}, kNone, kNone},
};

// Going through a number strips the padding: "0000000123" gives "123" and "0000000000" gives "0".
// Text that is no number gives an empty string, so a missing number stays distinct from zero.
std::string IntText(const std::string& text) {
  int64_t value = 0;
  if (!platform::TryStrToInt64(text, value)) return {};
  return std::to_string(value);
}

// The count of a run; a count that is not a number (or is negative) is 0.
size_t CountOf(std::string_view text) {
  const int64_t count = platform::StrToInt64Def(platform::Trim(text), 0);
  return count > 0 ? static_cast<size_t>(count) : 0;
}

}  // namespace

nlohmann::ordered_json ReadRecord(std::string_view data, size_t offset, const TRecordDef& def) {
  nlohmann::ordered_json jo = nlohmann::ordered_json::object();
  // string_view::substr throws when the offset lies beyond the end, so such a record becomes an
  // empty view. Its fields are still written, with the values their readings give for no data, and
  // callers find the same names as in a full record.
  const std::string_view bytes = offset < data.size() ? data.substr(offset) : std::string_view();
  // The view ends at the record's own size, so a field cannot reach into the record that follows.
  const TRecordView view(bytes.substr(0, std::min(bytes.size(), def.Size)));
  for (const TFieldDef& field : def.Fields) {
    switch (field.ReadAs) {
      case R::raText:
        jo[field.Name] = view.Text(field.Offset, field.Width);
        break;
      case R::raInt:
        jo[field.Name] = view.Int(field.Offset, field.Width);
        break;
      case R::raReal:
        jo[field.Name] = view.Real(field.Offset, field.Width);
        break;
      case R::raIntText:
        jo[field.Name] = IntText(view.Text(field.Offset, field.Width));
        break;
      case R::raShortCode:
        jo[field.Name] =
            CustomCommAgent::TCustomCommAgent::GetShortCode(view.Text(field.Offset, field.Width));
        break;
    }
  }
  return jo;
}

const TReplyDef* FindReplyDef(std::string_view trCode) {
  for (const TReplyDef& def : kReplyDefs) {
    // The comparison is exact, including case. The pointer returned refers to the static table, so
    // it may be kept and must not be deleted.
    if (trCode == def.TrCode) return &def;
  }
  return nullptr;
}

TTRReply ReadTRReply(const TReplyDef& def, std::string_view data) {
  TTRReply reply;
  reply.Head = ReadRecord(data, 0, def.Head);
  // Leaves Records and Next empty, and keeps a record size of 0 away from the division below.
  if (def.Record.Size == 0) return reply;
  size_t count = 0;
  if (def.CountField) {
    count = CountOf(JText(reply.Head, def.CountField));
  } else if (def.CountWidth > 0) {
    count = CountOf(data.substr(0, std::min(data.size(), def.CountWidth)));
  }
  const size_t start = def.Head.Size;
  const size_t room = data.size() > start ? data.size() - start : 0;
  // Whole records only. For SACA609Q1 with two records, the head takes 53 bytes, the records start
  // at 53 and 671, and the next key at 1289, making 1322 bytes in total. Then room is 1269 and
  // fits is 2, since the 33 bytes of the next key are too few to pass for a record.
  const size_t fits = room / def.Record.Size;
  // The count comes from the reply and is not relied on: if those 1322 bytes claimed 3 records,
  // two would be read and Next would be built from no data. Multiplying the count by the record
  // size is likewise left to the case where it fits, so a huge count cannot overflow the offset.
  const size_t read = std::min(count, fits);
  for (size_t i = 0; i < read; ++i) {
    reply.Records.push_back(ReadRecord(data, start + i * def.Record.Size, def.Record));
  }
  // A count beyond the data leaves no next key to read.
  if (count <= fits) reply.Next = ReadRecord(data, start + count * def.Record.Size, def.Next);
  else reply.Next = ReadRecord({}, 0, def.Next);
  return reply;
}

std::string JText(const nlohmann::ordered_json& jo, const char* name) {
  // In nlohmann::json, find on a value that is not an object returns end(), so this gives empty
  // text for an array or null as well as for a missing name.
  const auto found = jo.find(name);
  if (found == jo.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  // Tested before is_number, which is true for integers too; in the other order whole numbers
  // would take the floating-point formatting.
  if (found->is_number_integer()) return std::to_string(found->get<int64_t>());
  if (found->is_number()) return platform::FloatToStr(found->get<double>());
  return {};
}

int64_t JInt(const nlohmann::ordered_json& jo, const char* name) {
  const auto found = jo.find(name);
  if (found == jo.end()) return 0;
  if (found->is_number_integer()) return found->get<int64_t>();
  // The cast drops the fraction toward zero: 1234.9 gives 1234 and -1234.9 gives -1234. This is
  // what a caller gets when it asks for an integer from a field the table reads as raReal.
  if (found->is_number()) return static_cast<int64_t>(found->get<double>());
  if (found->is_string()) return platform::StrToInt64Def(platform::Trim(found->get<std::string>()), 0);
  return 0;
}

double JReal(const nlohmann::ordered_json& jo, const char* name) {
  const auto found = jo.find(name);
  if (found == jo.end()) return 0;
  if (found->is_number()) return found->get<double>();
  if (found->is_string()) return platform::StrToFloatDef(platform::Trim(found->get<std::string>()), 0);
  return 0;
}

}  // namespace OpenApi::Libs::Kyobo::Types
