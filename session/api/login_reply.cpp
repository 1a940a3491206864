/*
 * Decodes the login reply from raw bytes into the user record and the certificate data.
 * ReplyReader does the bounds checks for single fields, so ReadLoginReply and ReadAccount mostly
 * pair offsets and widths with their targets. Offsets count from the body, after the 16-byte
 * header: body byte 2 is frame byte 18. Some fields are stored in both records.
 */
#include "session/api/login_reply.h"

#include <string>
#include <string_view>

#include "platform/text.h"
#include "session/codes/wide_field.h"

namespace zvklogin {
namespace {

// Reads fields at fixed offsets of a reply; a field the reply is too short for reads as empty.
class ReplyReader {
 public:
  ReplyReader(const uint8_t* body, size_t length) : body_(body), length_(length) {}

  std::u16string Text(size_t offset, size_t size) const {
    // All or nothing: with 20 bytes present, the field at 17 of width 15 needs 32 and reads as
    // empty, not as its first 3 bytes.
    if (body_ == nullptr || offset + size > length_) return {};
    const auto* p = reinterpret_cast<const char*>(body_ + offset);
    // A field that fills its whole width has no NUL, so the scan also stops at size. Trailing
    // blanks stay in the text.
    size_t n = 0;
    while (n < size && p[n] != 0) ++n;
    return platform::Cp949ToUtf16(std::string_view(p, n));
  }
  // A sign-extended byte, 0 when missing.
  char16_t Char(size_t offset) const {
    if (body_ == nullptr || offset >= length_) return 0;
    // Byte 0xB0 becomes 0xFFB0, while values below 0x80 stay as they are.
    return static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(body_[offset])));
  }
  int32_t Int32(size_t offset) const {
    if (body_ == nullptr || offset + 4 > length_) return 0;
    const uint8_t* p = body_ + offset;
    // Built byte by byte, low byte first, because fields sit at odd offsets such as 35; the bytes
    // 01 02 00 00 give 513.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
  }
  // A decimal text field: leading digits only, 0 when there are none.
  int32_t Decimal(size_t offset, size_t size) const {
    // Leading blanks are skipped, so " 12" gives 12 and "3A" gives 3. The callers pass widths of
    // at most 4, which keeps the value far from overflow.
    const std::u16string text = Text(offset, size);
    int32_t value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
      value = value * 10 + (text[i] - u'0');
    return value;
  }
  size_t Length() const { return length_; }

 private:
  const uint8_t* body_;
  size_t length_;
};

template <size_t N>
void Put(char16_t (&field)[N], const ReplyReader& reader, size_t offset, size_t size) {
  zvk::SetField(field, reader.Text(offset, size));
}

// Offsets count from the start of the account, and the last one, 235, closes the 236 bytes of
// kAccountSize.
void ReadAccount(const ReplyReader& r, size_t at, _TAccountInfo& account) {
  Put(account.szAccountNo, r, at + 0, 12);
  Put(account.szAccountID, r, at + 12, 15);
  Put(account.szAccountType, r, at + 27, 9);
  account.chAccountKind = r.Char(at + 36);
  Put(account.szAccountPWD, r, at + 37, 100);
  Put(account.szAccountOwnerName, r, at + 137, 40);
  Put(account.szAccountNick, r, at + 177, 40);
  account.chOwnerGubun = r.Char(at + 217);
  account.chTypeOldNew = r.Char(at + 218);
  account.chExtra1 = r.Char(at + 219);
  Put(account.szExtraText, r, at + 220, 15);
  account.chExtra2 = r.Char(at + 235);
}

}  // namespace

void ReadLoginReply(const uint8_t* body, size_t length, _TUserInfo& user, TCertLoginInfo& cert) {
  // Copied into a string of its own, since ZeroBytes clears the array it comes from.
  const std::u16string userId(zvk::FieldText(user.szUserID));
  zvk::ZeroBytes(user);
  zvk::ZeroBytes(cert);
  zvk::SetField(user.szUserID, userId);
  const ReplyReader r(body, length);

  Put(user.szServerIP, r, 2, 15);
  Put(user.szServerIP2, r, 17, 15);
  Put(user.szAutoProtocol, r, 32, 3);
  // Only the exact text "UDP" gives 0; a missing field gives 1 like any other text.
  user.nAutoMode = zvk::FieldText(user.szAutoProtocol) == u"UDP" ? 0 : 1;
  user.nNetPort = r.Int32(35);
  user.nAutoPort = r.Int32(39);
  Put(user.szServerTime, r, 43, 14);
  Put(user.szJijumGubun, r, 57, 2);
  // The blank matters: "0 " gives '0', but a '0' followed by NUL, or a missing field, gives '1'.
  cert.chUserKind = zvk::FieldText(user.szJijumGubun) == u"0 " ? u'0' : u'1';
  Put(user.szJuminNum, r, 59, 13);
  Put(cert.szJuminNum, r, 59, 13);
  Put(user.szCustomerID, r, 72, 10);
  Put(user.szUserName, r, 82, 40);
  Put(user.szUserPassword, r, 122, 100);
  Put(user.szRunLevel, r, 222, 2);
  Put(user.szJijumCode, r, 224, 5);
  Put(user.szBujumCode, r, 229, 3);
  Put(user.szChurijumCode, r, 232, 5);
  Put(user.szAuxNumber, r, 237, 3);
  user.nAuxNumber = static_cast<int16_t>(r.Decimal(237, 3));
  Put(user.szAuxText, r, 240, 19);
  Put(cert.szCertDN, r, 259, 300);
  Put(user.szCertDN, r, 259, 300);
  Put(cert.szCertSn, r, 559, 15);
  Put(user.szCertSn, r, 559, 15);
  // Bytes 0x80 and above sign-extended to 16 bits.
  user.nUserCert = static_cast<uint16_t>(r.Char(574));
  Put(user.szSecureCard, r, 575, 2);
  user.nMaxLoginCount = r.Decimal(577, 2);
  user.nLoginCount = r.Decimal(579, 2);
  user.chExtraFlag = r.Char(581);
  Put(user.szEmergency, r, 582, 3);
  Put(user.szServerUserID, r, 585, 8);
  const std::u16string serverUser = zvk::TrimWide(zvk::FieldText(user.szServerUserID));
  if (!serverUser.empty()) zvk::SetField(user.szUserID, serverUser.substr(0, 8));

  const int32_t listed = r.Decimal(593, 4);
  int32_t stored = 0;
  for (int32_t i = 0; i < listed; ++i) {
    // The second account starts at 597 + 236 = 833 and needs 1069 bytes. A reply that lists 5
    // accounts but holds 1000 bytes therefore stores one.
    const size_t at = kAccountOffset + static_cast<size_t>(i) * kAccountSize;
    if (at + kAccountSize > r.Length()) break;
    // Accounts beyond kMaxAccounts are stepped over, so nAccountCount tells what was stored, not
    // what the server listed.
    if (stored < kMaxAccounts) ReadAccount(r, at, user.Accounts[stored++]);
  }
  user.nAccountCount = stored;
}

}  // namespace zvklogin
