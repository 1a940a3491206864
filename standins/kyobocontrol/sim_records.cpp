/*
 * Turns JSON field values into fixed-width byte records and reads trimmed text out of such
 * records. A constant table gives the size of each record and the place of its fields; a caller
 * gets an entry from FindLayout and hands it to WriteRecord, which has FieldText format each value
 * and then puts the bytes in place. ReadField does not use the table: its caller passes the offset
 * and width. The table, built on first use, is the one piece of shared state.
 */
#include "standins/kyobocontrol/sim_records.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/text.h"

namespace kyobo_sim {

namespace {

// Text is tested just in WriteRecord, for the alignment, and Real just in FieldText, for the
// decimals; Integer is whatever passes neither test.
constexpr FieldKind T = FieldKind::Text;
constexpr FieldKind I = FieldKind::Integer;
constexpr FieldKind R = FieldKind::Real;

// Each entry is the record size, then its fields as name, byte offset from 0, width and kind.
// Offset plus width must stay within the size: in KXS3, bidpower starts at 232 and is 10 wide,
// which ends exactly at 242. The transparent std::less<> lets FindLayout search with a string_view
// without building a string.
const std::map<std::string, Layout, std::less<>>& Layouts() {
  // Bytes that no field covers stay blank in the written record. In KXH1, timegb ends at 16 and
  // totofferrem starts at 976; the 960 bytes between them equal ten KXH1Level records of 96 bytes.
  static const std::map<std::string, Layout, std::less<>> layouts = {
      {"KXS3",
       {242,
        {{"kshcode", 0, 9, T},      {"timegb", 9, 1, T},       {"janggb", 10, 1, T},
         {"priceclr", 11, 1, T},    {"price", 12, 10, I},      {"chetime", 22, 6, T},
         {"sign", 28, 1, T},        {"changeclr", 29, 1, T},   {"change", 30, 10, I},
         {"drateclr", 40, 1, T},    {"drate", 41, 10, R},      {"offerho1clr", 51, 1, T},
         {"offerho1", 52, 10, I},   {"bidho1clr", 62, 1, T},   {"bidho1", 63, 10, I},
         {"openclr", 73, 1, T},     {"open", 74, 10, I},       {"highclr", 84, 1, T},
         {"high", 85, 10, I},       {"lowclr", 95, 1, T},      {"low", 96, 10, I},
         {"cvolumeclr", 106, 1, T}, {"cvolume", 107, 12, I},   {"volume", 119, 12, I},
         {"value", 131, 18, I},     {"w_avrgclr", 149, 1, T},  {"w_avrg", 150, 10, R},
         {"cgubun", 160, 1, T},     {"cpowerclr", 185, 1, T},  {"cpower", 186, 10, R},
         {"offerrem1", 196, 12, I}, {"bidrem1", 208, 12, I},   {"voldrateclr", 220, 1, T},
         {"voldrate", 221, 10, R},  {"bidpowerclr", 231, 1, T}, {"bidpower", 232, 10, R}}}},
      {"KXH1",
       {1090,
        {{"kshcode", 0, 9, T},
         {"time", 9, 6, T},
         {"timegb", 15, 1, T},
         {"totofferrem", 976, 12, I},
         {"totbidrem", 988, 12, I},
         {"totpreofferchaclr", 1000, 1, T},
         {"totpreoffercha", 1001, 12, I},
         {"totprebidchaclr", 1013, 1, T},
         {"totprebidcha", 1014, 12, I},
         {"tmofferrem", 1026, 12, I},
         {"tmbidrem", 1038, 12, I},
         {"volume", 1076, 12, I}}}},
      {"KXH1Level",
       {96,
        {{"offerhoclr", 0, 1, T},
         {"offerho", 1, 10, I},
         {"offerrem", 11, 12, I},
         {"preofferchaclr", 23, 1, T},
         {"preoffercha", 24, 12, I},
         {"lp_offerrem", 36, 12, I},
         {"bidhoclr", 48, 1, T},
         {"bidho", 49, 10, I},
         {"bidrem", 59, 12, I},
         {"prebidchaclr", 71, 1, T},
         {"prebidcha", 72, 12, I},
         {"lp_bidrem", 84, 12, I}}}},
      {"Notice151", {131, {{"code", 0, 3, T}, {"text", 3, 128, T}}}},
      {"NoneExecuted",
       {303,
        {{"MSG_SRNO", 0, 11, T},         {"TR_CODE", 11, 11, T},        {"BORD_ID_CODE", 24, 2, T},
         {"ODER_ID", 36, 10, I},         {"OROR_ID", 46, 10, I},        {"itms_code", 56, 12, T},
         {"SLNG_BYNG_DTCD", 68, 1, T},   {"crct_cncl_dtcd", 69, 1, T},  {"acno", 70, 12, T},
         {"ASPR_QNTY", 82, 10, I},       {"ASPR_PRC", 92, 11, I},       {"aspr_ptcd", 103, 1, T},
         {"ASPR_CNDT_CODE", 104, 1, T},  {"crdt_dtcd", 124, 2, T},      {"ASPR_DATE", 185, 8, T},
         {"MBCM_ODER_TIME", 193, 9, T},  {"LOGIN_ID", 204, 12, T}}}},
      {"EXECUTED",
       {282,
        {{"MSG_SRNO", 0, 11, T},        {"TR_CODE", 11, 11, T},     {"ODER_ID", 36, 10, I},
         {"OROR_ID", 46, 10, I},        {"itms_code", 56, 12, T},   {"cncd_no", 68, 11, I},
         {"CNCD_PRC", 79, 11, I},       {"cncd_qnty", 90, 10, I},   {"CNCD_DATE", 102, 8, T},
         {"CNCD_TIME", 110, 9, T},      {"SLNG_BYNG_DTCD", 141, 1, T}, {"acno", 142, 12, T},
         {"LOGIN_ID", 184, 12, T}}}},
      {"HogaProc",
       {327,
        {{"MSG_SRNO", 0, 11, T},        {"TR_CODE", 11, 11, T},        {"ODER_ID", 36, 10, I},
         {"OROR_ID", 46, 10, I},        {"itms_code", 56, 12, T},      {"SLNG_BYNG_DTCD", 68, 1, T},
         {"crct_cncl_dtcd", 69, 1, T},  {"acno", 70, 12, T},           {"ASPR_QNTY", 82, 10, I},
         {"ASPR_PRC", 92, 11, I},       {"aspr_ptcd", 103, 1, T},      {"LOGIN_ID", 204, 12, T},
         {"ME_RECP_TIME", 262, 9, T}}}},
      {"SAAA000Q7", {11, {{"verified", 0, 1, T}, {"errorCount", 1, 10, T}}}},
      {"SACA314Q1",
       {880,
        {{"nxdy_bzop_date", 0, 8, T},      {"nxdy_dpsg_cash", 8, 18, I},
         {"nxdy_dprv", 26, 18, I},         {"n2dy_bzop_date", 98, 8, T},
         {"n2dy_dpsg_cash", 106, 18, I},   {"n2dy_dprv", 124, 18, I},
         {"dprv", 196, 18, I},             {"fngd_vltn_amt", 214, 18, I},
         {"stlm_slng_amt", 304, 18, I},    {"wtmn_able_cash_amt", 394, 18, I},
         {"oder_able_cash_amt", 412, 18, I}, {"crdt_ln_amt", 574, 18, I}}}},
      {"SACA609Q1Head",
       {53,
        {{"acno", 0, 11, T}, {"slby_fee_rt", 11, 19, I}, {"thdy_prls_tamt", 30, 18, I},
         {"nRecCount", 48, 5, I}}}},
      {"SACA609Q1Rec",
       {618,
        {{"acno", 0, 11, T},           {"crbl_dtcd", 11, 1, T},       {"crbl_dstn_name", 12, 20, T},
         {"itms_code", 32, 12, T},     {"itms_name", 44, 100, T},     {"crbl_qnty", 145, 18, R},
         {"byng_amt", 163, 18, I},     {"cncd_base_crbl_qnty", 181, 18, I},
         {"cncd_base_byng_amt", 199, 18, I}, {"buyn_unpr", 217, 18, I},
         {"prdy_clpr", 415, 18, I},    {"itms_stpr", 433, 18, I},     {"vltn_amt", 451, 18, I},
         {"unrl_prls", 469, 18, I},    {"unrl_bnrt", 487, 15, R},     {"txch_amt", 502, 18, I},
         {"slby_fee", 520, 18, R},     {"crdt_dtcd", 556, 2, T},      {"byng_date", 569, 8, T},
         {"expt_date", 577, 8, T},     {"slng_able_qnty", 585, 15, I},
         {"thdy_prls_amt", 600, 18, I}}}},
      {"SACA609Q1Next",
       {33,
        {{"crbl_dtcd", 0, 1, T}, {"itms_code", 1, 12, T}, {"crdt_dtcd", 13, 2, T},
         {"byng_date", 15, 8, T}, {"crbl_srno", 23, 10, T}}}},
      {"SACA073Q2Rec",
       {544,
        {{"oder_date", 0, 8, T},          {"mrkt_dtcd", 8, 1, T},        {"oder_no", 9, 10, I},
         {"oror_no", 19, 10, I},          {"itms_code", 29, 12, T},
         {"intg_itms_krn_abwr_name", 41, 100, T}, {"slby_dtcd", 141, 1, T},
         {"aspr_ptcd", 142, 1, T},        {"oder_qnty", 143, 18, I},     {"oder_unpr", 161, 18, I},
         {"cncd_qnty", 179, 18, I},       {"cncd_unpr", 197, 18, I},     {"cncd_sum_qnty", 215, 18, I},
         {"ncnt_qnty", 233, 18, I},       {"crct_cncl_dtcd", 251, 1, T}, {"loan_date", 252, 8, T},
         {"crdt_trns_dtcd", 292, 2, T},   {"oder_detm", 294, 9, T},
         {"oder_trtm_sts_dstn_name", 304, 40, T}, {"frml_ovtm_dtcd", 466, 1, T},
         {"aspr_ptrn_name", 479, 40, T},  {"acno", 519, 11, T}}}},
      {"SACA073Q2Next",
       {42,
        {{"oder_no", 0, 10, T}, {"acct_mngm_opun_code", 10, 3, T}, {"cncd_no", 13, 11, T},
         {"cncd_unpr", 24, 18, I}}}},
      {"SACZ118Q1",
       {163,
        {{"shcn_cncd_amt", 18, 18, R}, {"slng_cncd_amt", 54, 18, R},
         {"rlzt_prls_tamt", 72, 18, R}, {"unrl_prls_tamt", 90, 18, R},
         {"slby_earn", 108, 18, R},     {"slby_bnrt", 126, 14, R},
         {"xpen_tamt", 140, 18, R},     {"count", 158, 5, I}}}},
      {"SACA001U1",
       {146,
        {{"oder_no", 0, 20, T}, {"chnl_oder_no", 20, 20, T}, {"msg_dtcd", 40, 1, T},
         {"msg1", 41, 35, T}, {"msg2", 76, 35, T}, {"msg3", 111, 35, T}}}},
      {"SACA002U1",
       {136,
        {{"oder_no", 0, 10, T}, {"chnl_oder_no", 10, 20, T}, {"msg_dtcd", 30, 1, T},
         {"msg1", 31, 35, T}, {"msg2", 66, 35, T}, {"msg3", 101, 35, T}}}},
  };
  return layouts;
}

// Formats one value but does not enforce the width: the result can be shorter or longer than the
// field, and WriteRecord cuts and aligns it.
std::string FieldText(const Field& field, const nlohmann::json& value) {
  // A string is taken as it is whatever the field's kind, so a string given for an Integer field
  // gets no leading zeros.
  if (value.is_string()) {
    return platform::Utf8ToCp949(value.get<std::string>());
  }
  char buffer[64];
  // The value's own type counts too: a floating-point 3.5 in an Integer field comes out as 3.50
  // with blanks before it, not zeros.
  if (field.Kind == FieldKind::Real || value.is_number_float()) {
    std::snprintf(buffer, sizeof buffer, "%*.2f", static_cast<int>(field.Width),
                  value.is_number() ? value.get<double>() : 0.0);
    return buffer;
  }
  // A value that is neither string nor number, such as a boolean, is written as zero.
  const long long number = value.is_number() ? value.get<long long>() : 0;
  if (number < 0) {
    // The sign is written apart and takes one byte of the width, so -5 in a field of 10 becomes
    // -000000005.
    std::snprintf(buffer, sizeof buffer, "-%0*lld", static_cast<int>(field.Width) - 1, -number);
  } else {
    std::snprintf(buffer, sizeof buffer, "%0*lld", static_cast<int>(field.Width), number);
  }
  return buffer;
}

}  // namespace

// The pointer leads into the static table, so callers may keep it and must not free it.
const Layout* FindLayout(std::string_view name) {
  const auto found = Layouts().find(name);
  return found == Layouts().end() ? nullptr : &found->second;
}

// Walks the layout rather than the values, so members the layout does not name are ignored. Names
// must match exactly, including case. The result is always layout.Size bytes long.
std::string WriteRecord(const Layout& layout, const nlohmann::json& values) {
  std::string record(layout.Size, ' ');
  if (!values.is_object()) return record;
  for (const Field& field : layout.Fields) {
    const auto member = values.find(field.Name);
    // A missing or null member leaves its field blank, which differs from a zero: that fills an
    // Integer field with 0 digits.
    if (member == values.end() || member->is_null()) continue;
    std::string text = FieldText(field, *member);
    // Cuts the tail, counting bytes and not characters. It must come before the subtraction below,
    // which is unsigned and would wrap for a text longer than the field.
    if (text.size() > field.Width) text.resize(field.Width);
    // Just a string in a Text field starts at the left edge. The KXS3 price, at offset 12 and 10
    // wide, takes the number 71500 as 0000071500 from byte 12, but the string "71500" starts 5
    // bytes in, at byte 17, after blanks.
    const size_t start =
        field.Kind == FieldKind::Text && member->is_string() ? 0 : field.Width - text.size();
    // Replaces as many bytes as it writes, so the record keeps its size and later offsets hold.
    record.replace(field.Offset + start, text.size(), text);
  }
  return record;
}

// Accepts records shorter than expected: a field past the end is empty, and one that runs over the
// end gives the bytes that are there.
std::string ReadField(std::string_view record, size_t offset, size_t width) {
  // substr throws when the offset lies beyond the end, so this test has to come first.
  if (offset >= record.size()) return {};
  std::string_view field = record.substr(offset, width);
  // Ends the field at the first NUL, as in a C string, and drops what follows. Doing so before the
  // trim also removes blanks that stood ahead of the NUL.
  const size_t zero = field.find('\0');
  if (zero != std::string_view::npos) field = field.substr(0, zero);
  return platform::Trim(field);
}

}  // namespace kyobo_sim
