// Text conversions and the key layout of the simulated desktop.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "sim/sim_desktop.h"

namespace tlw::sim {

namespace {

// One iconv conversion of a complete input; false when the input cannot be converted.
bool convert(const char* to, const char* from, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four output bytes for each input byte, plus some room, are more than conversions between
  // UTF-16 and code page 932 need, so the buffer does not run out.
  std::string buffer(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = buffer.data();
  std::size_t dstLeft = buffer.size();
  std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  bool ok = r != static_cast<std::size_t>(-1) && srcLeft == 0;
  // A call without input flushes what the converter still holds. It must come before the length is
  // taken, or those last bytes would be lost.
  if (ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) ok = false;
  iconv_close(cd);
  if (!ok) return false;
  // dstLeft counts the unused bytes at the end of the buffer, so the difference is what was
  // written.
  out.assign(buffer.data(), buffer.size() - dstLeft);
  return true;
}

// The low byte is written first whatever the host's byte order: U+3042 gives 42 30.
std::string utf16le(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::u16string fromUtf16le(const std::string& bytes) {
  std::u16string text;
  // An odd byte at the end is dropped, as it makes no whole unit.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return text;
}

// Bytes from 0xA0 to 0xDF lie between the two ranges because the half-width katakana there take
// one byte.
bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

// Converts one character at a time, so that a character without a counterpart costs one "?" and
// not the whole text.
std::string toCp932(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t n = 1;
    // A surrogate pair is handled as one character and so gives a single "?", not two. An unpaired
    // surrogate goes through alone.
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      n = 2;
    }
    std::string piece;
    // ASCII is copied without iconv, so the backslash and the tilde keep their bytes whatever its
    // table does with them.
    if (text[i] < 0x80) {
      piece.assign(1, static_cast<char>(text[i]));
    } else if (!convert("CP932", "UTF-16LE", utf16le(std::u16string_view(text).substr(i, n)), piece)) {
      piece = "?";
    }
    out += piece;
    i += n - 1;
  }
  return out;
}

std::u16string fromCp932(const std::string& bytes) {
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // A lead byte at the very end is tried alone, fails and becomes U+30FB. When a full pair
    // fails, both bytes are skipped for one replacement.
    std::size_t n = isLeadByte(b) && i + 1 < bytes.size() ? 2 : 1;
    std::string piece;
    if (convert("UTF-16LE", "CP932", bytes.substr(i, n), piece)) {
      out += fromUtf16le(piece);
    } else {
      out.push_back(u'\u30FB');
    }
    i += n;
  }
  return out;
}

std::string unicodeTextBytes(const std::u16string& text) {
  std::string bytes = utf16le(text);
  bytes.append(2, '\0');
  return bytes;
}

std::u16string textFromUnicodeBytes(const std::string& bytes) {
  std::u16string text = fromUtf16le(bytes);
  // Whatever follows the first null is cut off, as a buffer can be longer than its text. Without a
  // null, all of the text is kept.
  std::size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return text;
}

namespace {

struct LayoutKey {
  std::uint8_t vk;
  char16_t plain;    // 0: none
  char16_t shifted;  // 0: none
};

// The JIS 106/109 layout's character keys other than letters.
constexpr LayoutKey kLayout[] = {
    {48, u'0', 0},      {49, u'1', u'!'},   {50, u'2', u'"'},   {51, u'3', u'#'},   {52, u'4', u'$'},
    {53, u'5', u'%'},   {54, u'6', u'&'},   {55, u'7', u'\''},  {56, u'8', u'('},   {57, u'9', u')'},
    {186, u':', u'*'},  {187, u';', u'+'},  {188, u',', u'<'},  {189, u'-', u'='},  {190, u'.', u'>'},
    {191, u'/', u'?'},  {192, u'@', u'`'},  {219, u'[', u'{'},  {220, u'\\', u'|'}, {221, u']', u'}'},
    {222, u'^', u'~'},  {226, u'\\', u'_'}, {32, u' ', u' '},
};

}  // namespace

// Letters are computed rather than looked up: 'c' and 'C' both give key 67, the capital with
// Shift.
std::optional<KeyStroke> keyForChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return KeyStroke{static_cast<std::uint8_t>(c - u'a' + 65), false};
  if (c >= u'A' && c <= u'Z') return KeyStroke{static_cast<std::uint8_t>(c - u'A' + 65), true};
  if (c == u'\n') return KeyStroke{vk::Return, false};
  if (c == u'\t') return KeyStroke{vk::Tab, false};
  if (c == u' ') return KeyStroke{vk::Space, false};
  // The first key in the table wins: the yen key for the backslash.
  for (const LayoutKey& k : kLayout) {
    // The unshifted character is tried first in each row. A double quote matches no plain entry
    // and is found as key 50 with Shift.
    if (k.plain == c) return KeyStroke{k.vk, false};
    if (k.shifted == c) return KeyStroke{k.vk, true};
  }
  return std::nullopt;
}

// Not an exact inverse of keyForChar: keys 220 and 226 both give a backslash, which maps back to
// 220 only, and keypad digits map back to the main row.
std::optional<char16_t> charForKey(std::uint8_t key, bool shift) {
  if (key >= 65 && key <= 90) return static_cast<char16_t>((shift ? u'A' : u'a') + (key - 65));
  if (key >= 96 && key <= 105) {
    if (shift) return std::nullopt;  // Shift turns the keypad into movement keys
    // Keys 96 to 105 are the keypad digits, so 98 gives '2'.
    return static_cast<char16_t>(u'0' + (key - 96));
  }
  for (const LayoutKey& k : kLayout) {
    if (k.vk == key) {
      char16_t c = shift ? k.shifted : k.plain;
      // A key that exists but has no character in this state, such as Shift with 48, gives nothing
      // rather than a null character.
      if (c == 0) return std::nullopt;
      return c;
    }
  }
  return std::nullopt;
}

}  // namespace tlw::sim
