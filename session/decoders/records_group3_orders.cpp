// Record tables: the notices of the user's own accounts: order confirmations and fills of
// EUREX, futures and options, stocks and bonds and overseas stocks, the account inquiry, the
// registered order, the order and trade notice, the account notice, and the order, position,
// fill and acceptance notices 0x3A to 0x3D.
#include "session/decoders/records.h"

namespace decoders {
namespace {

// Prices, quantities and amounts are 64-bit; "gubun48" is a number (a byte), not a character.
constexpr auto k6F = Fields(
    I32("tr_code"), Chars("ordno", 15), Chars("filler", 3), I64("cheno"), I32("origno"),
    I32("jumunno"), I32("bpjumunno"), I64("jumunuv"), I64("jumunqty"), I64("corqty"),
    I64("cheuv"), I64("cheqty"), I64("chesum"), I64("shyak"), I64("lnyak"), I32("bp_time"),
    I32("tr_time"), Chars("op_id", 8), Chars("custseq", 12), Byte("gubun48"), Chars("stkcode", 9),
    Chars("stkname", 80), Char("jununjong"), Chars("reject", 4), Char("hokatp"),
    Char("futu_ord_if"), Chars("trtime2", 8), Chars("price", 30));

// 0x6F with "autocancel" and "mdmtp" after the order number and an 8-byte issue code.
constexpr auto k71 = Fields(
    I32("tr_code"), Chars("ordno", 15), Char("autocancel"), Chars("mdmtp", 2), Chars("filler", 2),
    I64("cheno"), I32("origno"), I32("jumunno"), I32("bpjumunno"), I64("jumunuv"),
    I64("jumunqty"), I64("corqty"), I64("cheuv"), I64("cheqty"), I64("chesum"), I64("shyak"),
    I64("lnyak"), I32("bp_time"), I32("tr_time"), Chars("op_id", 8), Chars("custseq", 12),
    Byte("gubun48"), Chars("stkcode", 8), Chars("stkname", 80), Char("jununjong"),
    Chars("reject", 4), Char("hokatp"), Char("futu_ord_if"), Chars("trtime2", 8),
    Chars("price", 30));

// Here "gubun48" is a character.
constexpr auto k70 =
    Fields(Chars("jijumno", 5), Char("market"), Chars("FILLER", 2), I32("ordno"), I64("cheno"),
           I32("origno"), I64("jumunuv"), I64("jumunqty"), I64("corqty"), I64("cheuv"),
           I64("cheqty"), I64("chesum"), I32("trtime"), Chars("op_id", 8), Chars("custseq", 12),
           Char("gubun48"), Chars("stkcode", 12), Chars("stkname", 40), Chars("bpip", 16),
           Chars("trtime2", 8), Chars("price", 30));

// Here "market" is a text of two and "gubun48" a number again.
constexpr auto k80 =
    Fields(Chars("jijumno", 5), Chars("market", 2), Char("dpoint"), I32("ordno"), I64("cheno"),
           I32("origno"), I64("jumunuv"), I64("jumunqty"), I64("corqty"), I64("cheuv"),
           I64("cheqty"), I64("chesum"), I32("trtime"), Chars("op_id", 8), Chars("custseq", 12),
           Byte("gubun48"), Chars("stkcode", 12), Chars("stkname", 40), Chars("bpip", 16),
           Chars("trtime2", 8), Chars("price", 30), Chars("curcode", 3));

constexpr auto k74 = Fields(Chars("id", 8), Chars("custseq", 12), Chars("gubun", 2));

// "custseq" is eleven bytes here.
constexpr auto k75 =
    Fields(Chars("filler1", 3), Byte("jang"), I32("date"), I32("time"), Chars("op_id", 8),
           Chars("custseq", 11), Byte("gubun48"), Chars("maemae", 2), Chars("filler2", 2),
           I32("regnum_1"), I32("regnum_2"), I32("searchprice"), I32("jumunqty"), I32("jumunuv"),
           Chars("stkcode", 8), Chars("stkname", 20));

// Prices and quantities are decimal texts; the last three texts carry kind 17.
constexpr auto k81 = Fields(
    Chars("s_data_tp", 2), Chars("s_proc_tp", 2), Chars("s_acct_no", 15), Chars("s_inst_cd", 32),
    Char("s_ordr_tp"), Char("s_akprc_tp"), Char("s_acpt_tp"), Chars("s_ways_tp", 3),
    Chars("s_ordr_dt", 8), Chars("s_ordr_no", 7), Chars("s_orig_ordr_no", 7),
    Chars("s_frst_ordr_no", 7), Chars("s_ordr_grup_no", 5), Char("s_bysl_tp"),
    Chars("s_ordr_p", 20), Chars("s_ordr_q", 10), Char("s_prce_tp"), Char("s_trad_cond"),
    Chars("s_cond_p", 20), Chars("s_user_id", 8), Chars("s_trad_dt", 8), Chars("s_trad_no", 7),
    Chars("s_trad_q", 10), Chars("s_trad_p", 20), Chars("s_trad_amt", 20), Chars("s_curr_cd", 3),
    Chars("s_ex_acpt_tm", 6), Chars("s_ex_trad_tm", 6), Chars("s_ordr_tm", 6),
    Chars("s_trad_tm", 6), Chars("s_veto_msg", 100), Char("s_trad_stat"), Char("s_futr_tp"),
    Chars("s_lst_acnt_no", 12, 17), Chars("s_ld_prc_nttn_cnt", 10, 17),
    Chars("s_ld_prc_dcpt_cnt", 10, 17));

constexpr auto k86 = Fields(Chars("s_data_tp", 2), Chars("s_acct_no", 15), Chars("s_ways_tp", 3),
                            Chars("s_order_dt", 8), Chars("s_user_id", 8),
                            Chars("s_prfam_rt", 20));

// The account notices: texts and single characters only.
constexpr auto k3A = Fields(
    Chars("s_tr", 6), Chars("s_acct_no", 15), Chars("s_acct_name", 40), Chars("s_ordr_no", 10),
    Chars("s_inst_cd", 12), Char("s_bysl_tp"), Chars("s_ordr_p", 15), Chars("s_ordr_q", 10),
    Chars("s_mdfy_q", 10), Chars("s_cncl_q", 10), Chars("s_trad_q", 10), Chars("s_remn_q", 10),
    Chars("s_orig_ordr_no", 10), Chars("s_frst_ordr_no", 10), Chars("s_ch_grup_no", 3),
    Chars("s_ex_acpt_tm", 8), Chars("s_wrk_id", 8), Chars("s_ordr_grup_no", 2),
    Chars("s_fnl_acct_no", 12), Char("s_ordr_tp"), Chars("FILLER", 5));

constexpr auto k3B =
    Fields(Chars("s_tr", 6), Chars("s_acct_no", 15), Chars("s_acct_name", 40),
           Chars("s_inst_cd", 12), Char("s_bysl_tp"), Chars("s_prev_opn_int", 10),
           Chars("s_opn_int", 10), Chars("s_apnd_p", 15), Chars("s_trad_q", 10),
           Chars("s_trad_avg_p", 15), Chars("s_fnl_acct_no", 12), Chars("FILLER", 3));

constexpr auto k3C = Fields(
    Chars("s_tr", 6), Chars("s_acct_no", 15), Chars("s_acct_name", 40), Chars("s_ordr_no", 10),
    Chars("s_inst_cd", 12), Char("s_bysl_tp"), Chars("s_trad_p", 15), Chars("s_trad_q", 10),
    Chars("s_acpt_tm", 8), Chars("s_wrk_id", 8), Chars("s_ch_grup_no", 3),
    Chars("s_fnl_acct_no", 12), Char("s_ordr_tp"), Chars("FILLER", 3));

constexpr auto k3D = Fields(
    Chars("s_tr", 6), Char("s_acpt_tp"), Char("s_proc_tp"), Chars("s_acct_no", 15),
    Chars("s_ordr_no", 10), Chars("s_inst_cd", 12), Chars("s_ordr_p", 15), Chars("s_ordr_q", 10),
    Char("s_bysl_tp"), Char("s_prce_tp"), Char("s_trad_cond"), Chars("s_ch_grup_no", 3),
    Chars("s_ex_acpt_tm", 8), Chars("s_fnl_acct_no", 12), Char("s_ordr_tp"),
    Chars("s_htsid", 8));

}  // namespace

constexpr Record CZvkNetBuffer_0x6F = MakeRecord(0x6F, k6F);
constexpr Record CZvkNetBuffer_0x71 = MakeRecord(0x71, k71);
constexpr Record CZvkNetBuffer_0x7F = MakeRecord(0x7F, k71);  // 0x71's record, its own id
constexpr Record CZvkNetBuffer_0x70 = MakeRecord(0x70, k70);
constexpr Record CZvkNetBuffer_0x76 = MakeRecord(0x76, k70);  // 0x70's record, its own id
constexpr Record CZvkNetBuffer_0x80 = MakeRecord(0x80, k80);
constexpr Record CZvkNetBuffer_0x74 = MakeRecord(0x74, k74);
constexpr Record CZvkNetBuffer_0x75 = MakeRecord(0x75, k75);
constexpr Record CZvkNetBuffer_0x81 = MakeRecord(0x81, k81);
constexpr Record CZvkNetBuffer_0x86 = MakeRecord(0x86, k86);
constexpr Record CZvkNetBuffer_0x3A = MakeRecord(0x3A, k3A);
constexpr Record CZvkNetBuffer_0x3B = MakeRecord(0x3B, k3B);
constexpr Record CZvkNetBuffer_0x3C = MakeRecord(0x3C, k3C);
constexpr Record CZvkNetBuffer_0x3D = MakeRecord(0x3D, k3D);

}  // namespace decoders
