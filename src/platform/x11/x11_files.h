// Files as a Linux user's session keeps them: the settings file under the XDG config folder, an
// autostart entry for starting with the session, the language from the locale. Plain functions
// of their inputs (the environment passed in), so they are tested without a display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/texts.h"

namespace tlw::x11 {

// getenv's answer for a name; nullopt when unset.
using Environment = std::function<std::optional<std::string>(const char*)>;
Environment processEnvironment();

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not absolute (as the XDG base
// directory rules say); empty when not even HOME is known.
std::string configHome(const Environment& env);
// Where the settings file lives: <config home>/tagloomweaver.
std::string settingsFolder(const Environment& env);
// Where autostart entries live: <config home>/autostart.
std::string autostartFolder(const Environment& env);

// The language of the user's locale, by the variables gettext looks at (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, the first that is set): Japanese for "ja...", English otherwise.
Language localeLanguage(const Environment& env);

// --- Settings storage: the initialization-file format the Windows program writes ---
// The value of key in section (names without regard to case, blanks around dropped); nullopt
// when the file, the section or the key is missing, or the value is blank.
std::optional<std::string> readProfileValue(const std::string& fileBytes, const std::string& section,
                                            const std::string& key);
// The file's bytes with key set to value (added to the end of its section, or with a new section
// at the end). Lines end in CR LF, as the Windows program writes them, so one file serves both.
std::string withProfileValue(const std::string& fileBytes, const std::string& section, const std::string& key,
                             const std::string& value);

// --- Autostart entry (XDG desktop entry) ---
// An entry that starts command at log-in.
std::string autostartEntry(const std::string& command);
// The command of an entry, as written to it; nullopt when it has none or is switched off
// (Hidden=true, or X-GNOME-Autostart-enabled=false).
std::optional<std::string> autostartCommand(const std::string& entryBytes);

// Whole file; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);
// Writes through a temporary file and a rename, creating the folder: a crash leaves the old file.
bool writeWholeFile(const std::string& path, const std::string& bytes);

}  // namespace tlw::x11
