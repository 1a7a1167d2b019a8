#include "dictionary/data_files.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "core/text.h"
#include "core/texts.h"
#include "dictionary/number_text.h"

namespace tlw {

namespace {

const std::u16string kTitle = u"Tagloomweaver";


// Sequential line reading with an end-of-file test. A line ends with CR LF or a lone CR; a lone
// LF stays inside the line. A terminator right at the end of the text ends the last line, so
// "a\r\n" is one line and "a\r\n\r\n" two (the second empty).
class LineReader {
 public:
  explicit LineReader(std::u16string_view text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }

  // False when the text has no line left to read.
  bool readLine(std::u16string_view& line) {
    if (atEnd()) return false;
    std::size_t cr = text_.find(u'\r', pos_);
    if (cr == std::u16string_view::npos) {
      line = text_.substr(pos_);
      pos_ = text_.size();
      return true;
    }
    line = text_.substr(pos_, cr - pos_);
    pos_ = cr + 1;
    if (pos_ < text_.size() && text_[pos_] == u'\n') ++pos_;
    return true;
  }

 private:
  std::u16string_view text_;
  std::size_t pos_ = 0;
};

std::optional<std::u16string> fileText(FilePort& desktop, const std::u16string& name) {
  std::optional<std::string> bytes = desktop.fileContent(programFilePath(desktop, name));
  if (!bytes) return std::nullopt;
  return decodeDataFile(*bytes, [&desktop](const std::string& b) { return desktop.ansiToUnicode(b); });
}

void warn(ShellPort& desktop, const std::u16string& text) {
  desktop.askUser(text, kTitle, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
}

}  // namespace

std::u16string makeLinefeed(const std::u16string& source) {
  // One pass from the left gives the same result as taking the backslash pairs first and then
  // decoding backslash-n inside the pieces between them: a pair is always seen before the n
  // that follows it, and a piece between pairs never holds two backslashes in a row.
  std::u16string out;
  out.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    char16_t c = source[i];
    if (c == u'\\' && i + 1 < source.size()) {
      char16_t next = source[i + 1];
      if (next == u'\\') {
        out.push_back(u'\\');
        ++i;
        continue;
      }
      if (next == u'n') {
        out.append(u"\r\n");
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

std::u16string decodeDataFile(const std::string& bytes, const std::function<std::u16string(const std::string&)>& ansi) {
  // Files saved as UTF-8 by a modern editor carry a byte-order mark; everything else is taken
  // to be in the system code page, as the files have always been written.
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.size() >= kBom.size() && std::string_view(bytes).substr(0, kBom.size()) == kBom)
    return utf8ToUtf16(std::string_view(bytes).substr(kBom.size()));
  return ansi(bytes);
}

std::optional<std::u16string> parseTagDataFile(const std::optional<std::u16string>& content, TagDataList& dict,
                                               Language language) {
  if (!content) return text(Text::DataFileFailed, language);
  // A fresh list: the element cursor must start before the first element.
  dict = TagDataList();
  LineReader in(*content);
  if (in.atEnd()) return text(Text::DataFileEmpty, language);

  std::u16string_view line;
  in.readLine(line);
  NumberRead count = readInt16Number(line);
  if (count.status == NumberStatus::NotANumber) return text(Text::DataCountUnreadable, language);
  if (count.status == NumberStatus::OutOfRange || count.value < 1) return text(Text::DataFileFailed, language);
  dict.setTagLength(static_cast<std::int16_t>(count.value - 1));

  // Line 2 is the separator before the first block; a file that stops after line 1 has none.
  if (!in.readLine(line)) return text(Text::DataFileFailed, language);

  int block = 0;
  for (;;) {
    if (in.atEnd()) return text(Text::DataElementUnreadable, language);
    ++block;
    if (block - 1 > dict.getElementLength()) return text(Text::DataTooManyElements, language);

    std::u16string_view nameLine;
    in.readLine(nameLine);
    std::size_t comma = nameLine.find(u',');
    std::u16string name(nameLine.substr(0, comma));
    std::u16string other;
    if (comma != std::u16string_view::npos) other = std::u16string(nameLine.substr(comma + 1));

    if (in.atEnd()) return text(Text::DataDescriptionUnreadable, language);
    std::u16string_view description;
    in.readLine(description);
    dict.setElement(name, std::u16string(description), other);

    for (;;) {
      if (in.atEnd()) {
        if (block - 1 == dict.getElementLength()) return std::nullopt;
        return text(Text::DataCountMismatch, language);
      }
      std::u16string_view attribute;
      in.readLine(attribute);
      if (!attribute.empty() && attribute.front() == u'/') break;
      if (in.atEnd()) return text(Text::DataElementUnreadable, language);
      std::u16string_view attributeDescription;
      in.readLine(attributeDescription);
      // Row indices are int16: an element cannot hold more rows than that.
      if (dict.getAttributeLength(dict.getElementCursor()) == INT16_MAX) return text(Text::DataFileFailed, language);
      dict.setAttribute(std::u16string(attribute), std::u16string(attributeDescription), u"");
    }
  }
}

std::optional<std::u16string> parseInsertData(const std::optional<std::u16string>& content, InsertData& data,
                                             Language language) {
  data = InsertData();
  if (!content) return text(Text::InsertFailed, language);
  LineReader in(*content);
  // Further lines are never read: the menu has room for ten entries.
  for (std::size_t i = 2; i <= 11; ++i) {
    if (in.atEnd()) return std::nullopt;
    std::u16string_view line;
    in.readLine(line);

    std::size_t c1 = line.find(u',');
    if (c1 == std::u16string_view::npos) return text(Text::InsertComma, language);
    std::size_t c2 = line.find(u',', c1 + 1);
    if (c2 == std::u16string_view::npos) return text(Text::InsertComma, language);
    std::size_t c3 = line.find(u',', c2 + 1);
    if (c3 == std::u16string_view::npos) return text(Text::InsertComma, language);

    NumberRead left = readInt16Number(line.substr(c3 + 1));
    if (left.status == NumberStatus::NotANumber) return text(Text::InsertNumber, language);
    if (left.status == NumberStatus::OutOfRange) return text(Text::InsertFailed, language);

    data.rows.resize(i + 1);
    InsertRow& row = data.rows[i];
    row.leftCount = left.value;
    row.openText = makeLinefeed(std::u16string(line.substr(c1 + 1, c2 - c1 - 1)));
    row.closeText = makeLinefeed(std::u16string(line.substr(c2 + 1, c3 - c2 - 1)));
    row.caption = std::u16string(line.substr(0, c1));
  }
  return std::nullopt;
}

std::u16string programFilePath(FilePort& desktop, const std::u16string& fileName) {
  return desktop.filePath(FileFolder::Program, fileName);
}

std::u16string dataFileName(FilePort& files, const std::u16string& name, Language language) {
  if (language != Language::English) return name;
  const std::u16string folder = u"en/";
  // A folder without the English set (a copy from before it) still has the Japanese one.
  if (!files.fileContent(programFilePath(files, folder + u"HTML.dat"))) return name;
  return folder + name;
}

bool readTagData(FilePort& files, ShellPort& shell, Dictionaries& dictionaries, Language language) {
  static const std::array<std::u16string, 3> kFiles = {u"HTML.dat", u"CSS.dat", u"Attribute.dat"};
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    std::optional<std::u16string> fault =
        parseTagDataFile(fileText(files, dataFileName(files, kFiles[i], language)), dictionaries.tagLists[i], language);
    if (fault) {
      warn(shell, *fault);
      return false;
    }
  }
  return true;
}

bool readInsertData(FilePort& files, ShellPort& shell, InsertData& data, Language language) {
  // A file without any entry line is no fault: the two fixed wrap-paste commands work without
  // entries, so the option is left as the settings set it and no message is shown.
  std::optional<std::u16string> fault = parseInsertData(fileText(files, dataFileName(files, u"insert.dat", language)), data, language);
  if (!fault) return true;
  warn(shell, *fault);
  return false;
}

}  // namespace tlw
