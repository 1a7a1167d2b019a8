// Reading the three dictionary files and insert.dat, and decoding the escapes of data texts.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/texts.h"
#include "dictionary/dictionaries.h"
#include "dictionary/insert_data.h"
#include "dictionary/tag_data.h"
#include "platform/desktop.h"

namespace tlw {

// Backslash-n to CR LF, two backslashes to one.
std::u16string makeLinefeed(const std::u16string& source);

// Data-file bytes to text: UTF-8 after a byte-order mark, otherwise the system code page.
std::u16string decodeDataFile(const std::string& bytes, const std::function<std::u16string(const std::string&)>& ansi);

// Parses one dictionary file's text into dict; the fault's message, or nullopt on success.
// nullopt bytes means the file is missing or cannot be opened.
std::optional<std::u16string> parseTagDataFile(const std::optional<std::u16string>& text, TagDataList& dict,
                                               Language language = Language::Japanese);

// Parses insert.dat's text into data; the fault's message, or nullopt on success.
std::optional<std::u16string> parseInsertData(const std::optional<std::u16string>& text, InsertData& data,
                                             Language language = Language::Japanese);

// Path of a file in the program's folder.
std::u16string programFilePath(FilePort& files, const std::u16string& fileName);

// The file of a language's set: the program folder's own for Japanese, its en folder's for
// English (the program folder's own where that folder has no set).
std::u16string dataFileName(FilePort& files, const std::u16string& name, Language language);

// Reads HTML.dat, CSS.dat and Attribute.dat of the language's set; on a fault shows its message
// and returns false.
bool readTagData(FilePort& files, ShellPort& shell, Dictionaries& dictionaries,
                 Language language = Language::Japanese);
inline bool readTagData(Desktop& desktop, Dictionaries& dictionaries, Language language = Language::Japanese) {
  return readTagData(desktop, desktop, dictionaries, language);
}

// Reads insert.dat; on a fault shows its message and returns false (wrap paste is then off for
// the run).
bool readInsertData(FilePort& files, ShellPort& shell, InsertData& data, Language language = Language::Japanese);
inline bool readInsertData(Desktop& desktop, InsertData& data, Language language = Language::Japanese) {
  return readInsertData(desktop, desktop, data, language);
}

}  // namespace tlw
