// The texts of the per-application rules, as the menu, the title flash and the tray tip show them.
#pragma once

#include <string>

namespace tlw::texts {

// "notepad.exe で使わない": the menu row that switches the program off for the application.
inline constexpr const char16_t* kOffForAppSuffix = u" で使わない";
// The same row, greyed, when the program of the application in front is not known.
inline constexpr const char16_t* kOffForUnknownApp = u"このアプリケーションで使わない";
// The sub-menu of the applications switched off, each to switch back on.
inline constexpr const char16_t* kOffAppsMenu = u"使わないアプリケーション";
inline constexpr const char16_t* kNoOffApps = u"(なし)";
// "notepad.exe では補完OFF": the title flash and the tray tip, where the rule is off.
inline constexpr const char16_t* kOffHereSuffix = u" では補完OFF";
// "notepad.exe で補完ON": the title flash when the rule is switched back on.
inline constexpr const char16_t* kOnHereSuffix = u" で補完ON";
// A password field: the program does nothing there.
inline constexpr const char16_t* kPasswordField = u"パスワード欄";
// Between the status and the note of the application in front, in the title flash.
inline constexpr const char16_t* kNoteSeparator = u"、";

}  // namespace tlw::texts
