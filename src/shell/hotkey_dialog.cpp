#include "shell/hotkey_dialog.h"

namespace tlw {

namespace {

const std::u16string kTitle = u"Tagloomweaver";

std::vector<HotkeyRow> makeRows(Language l) {
  auto t = [l](Text id) { return std::u16string(text(id, l)); };
  std::vector<HotkeyRow> rows;
  for (char16_t c = u'A'; c <= u'Z'; ++c) rows.push_back({std::u16string(1, c), static_cast<std::uint8_t>(c)});
  const HotkeyRow named[] = {
      {t(Text::KeySpace), 32},  {t(Text::KeyApplication), 93}, {t(Text::KeyColon), 186},
      {t(Text::KeySemicolon), 187}, {t(Text::KeyComma), 188}, {u"-", 189},
      {t(Text::KeyPeriod), 190}, {u"/", 191},                {u"@", 192},
      {u"[", 219},               {u"\\", 220},               {u"]", 221},
      {u"^", 222},               {t(Text::KeyBackslashRo), 226},
  };
  rows.insert(rows.end(), std::begin(named), std::end(named));
  for (char16_t c = u'0'; c <= u'9'; ++c) rows.push_back({std::u16string(1, c), static_cast<std::uint8_t>(c)});
  for (int n = 1; n <= 16; ++n) {
    std::u16string text = u"F";
    for (char ch : std::to_string(n)) text.push_back(static_cast<char16_t>(ch));
    rows.push_back({text, static_cast<std::uint8_t>(111 + n)});
  }
  const HotkeyRow rest[] = {
      {u"Insert", 45},    {u"Delete", 46},       {t(Text::KeyConvert), 28}, {t(Text::KeyNonConvert), 29},
      {u"Num Lock", 144}, {u"Scroll Lock", 145}, {u"Caps Lock", 240},       {t(Text::KeyKana), 242},
  };
  rows.insert(rows.end(), std::begin(rest), std::end(rest));
  return rows;
}

}  // namespace

const std::vector<HotkeyRow>& hotkeyDialogRows(Language language) {
  static const std::vector<HotkeyRow> japanese = makeRows(Language::Japanese);
  static const std::vector<HotkeyRow> english = makeRows(Language::English);
  return language == Language::English ? english : japanese;
}

HotkeyDialog::HotkeyDialog(ShellPort& shell, Settings& settings) : shell_(shell), settings_(settings) {}

void HotkeyDialog::show() {
  HotkeyDialogView view;
  view.caption = kTitle;
  view.label = label_;
  const Language l = language();
  view.checkLabels = {text(Text::DialogShift, l), text(Text::DialogCtrl, l), text(Text::DialogAlt, l),
                      text(Text::DialogWindows, l)};
  for (const HotkeyRow& row : hotkeyDialogRows(l)) view.comboRows.push_back(row.text);
  view.comboSelection = 0;
  view.changeLabel = text(Text::DialogChange, l);
  view.cancelLabel = text(Text::DialogCancel, l);
  shell_.showHotkeyDialog(view);
}

void HotkeyDialog::open(std::int16_t mode) {
  // Loading starts without a mode. An open dialog is only brought up: the desktop keeps what the
  // user has set in it, and only its purpose changes.
  if (!shell_.readHotkeyDialog()) {
    changeMode_ = -1;
    label_ = text(Text::DialogInitialLabel, language());
  }
  show();
  setChangeMode(mode);
}

void HotkeyDialog::setChangeMode(std::int16_t cMode) {
  changeMode_ = cMode;
  Text caption = Text::Count;
  switch (cMode) {
    case 1: caption = Text::DialogStyleSheetLabel; break;
    case 2: caption = Text::DialogAttributeLabel; break;
    case 3: caption = Text::DialogOnOffLabel; break;
    default: break;
  }
  if (caption == Text::Count) return;
  label_ = text(caption, language());
  shell_.setHotkeyDialogLabel(label_);
}

void HotkeyDialog::onCommand(int button) {
  if (button == 1)
    change();
  else
    close();
}

void HotkeyDialog::change() {
  const HotkeyDialogInput input = shell_.readHotkeyDialog().value_or(HotkeyDialogInput{});
  std::int32_t mask = 0;
  if (input.checks[0]) mask += 4;  // Shift
  if (input.checks[1]) mask += 2;  // Ctrl
  if (input.checks[2]) mask += 1;  // Alt
  if (input.checks[3]) mask += 8;  // Windows

  // Edited combo text names no key: registering some key the user never chose would take it
  // away from every program, so ask for a row and leave the dialog open.
  const auto& rows = hotkeyDialogRows(language());
  if (input.comboSelection < 0 || input.comboSelection >= static_cast<int>(rows.size())) {
    shell_.askUser(text(Text::DialogChooseKey, language()), kTitle, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
    return;
  }

  if (shell_.askUser(text(Text::DialogConfirm, language()), kTitle, MessageBoxIcon::None,
                        MessageBoxButtons::YesNo) != MessageBoxResult::Yes)
    return;
  // The box lets other messages run: the program may have closed the dialog meanwhile (its
  // shut-down from the tray menu), and then nothing is to be changed any more.
  if (!shell_.readHotkeyDialog()) return;

  const std::int16_t key = rows[static_cast<std::size_t>(input.comboSelection)].key;
  if (changeMode_ >= 1 && changeMode_ <= 3)
    settings_.setUserHotkey(static_cast<UserHotkey>(changeMode_), mask, key);
  else
    shell_.askUser(text(Text::DialogFailed, language()), kTitle, MessageBoxIcon::Warning, MessageBoxButtons::Ok);
  close();
}

void HotkeyDialog::close() {
  if (shell_.readHotkeyDialog()) shell_.closeHotkeyDialog();
  changeMode_ = -1;
  label_ = text(Text::DialogInitialLabel, language());
}

}  // namespace tlw
