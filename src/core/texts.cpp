#include "core/texts.h"

namespace tlw {

namespace {

constexpr TextRow kTable[] = {
    {Text::MenuPasteMethod, u"貼り付け方法", u"Paste method"},
    {Text::MenuCtrlV, u"Controll + V", u"Ctrl + V"},
    {Text::MenuShiftInsert, u"Shift + Insert", u"Shift + Insert"},
    {Text::MenuAltEP, u"Alt + E + P", u"Alt + E + P"},
    {Text::MenuListPosition, u"リスト表示位置", u"List position"},
    {Text::MenuAtCaret, u"キャレット位置", u"At the caret"},
    {Text::MenuAtCursor, u"マウスカーソル位置", u"At the mouse pointer"},
    {Text::MenuHotkeys, u"ホットキー設定", u"Hotkeys"},
    {Text::MenuHotkeyStyleSheet, u"スタイルシート", u"Style sheet"},
    {Text::MenuHotkeyAttribute, u"属性一覧", u"Attribute list"},
    {Text::MenuHotkeyOnOff, u"補完OnOff", u"Completion on/off"},
    {Text::MenuLineBreak, u"<br>の補完", u"<br> completion"},
    {Text::MenuBRLower, u"<br>", u"<br>"},
    {Text::MenuBRUpper, u"<BR>", u"<BR>"},
    {Text::MenuBRLowerCrlf, u"<br> + 改行", u"<br> + line break"},
    {Text::MenuBRUpperCrlf, u"<BR> + 改行", u"<BR> + line break"},
    {Text::MenuNoBR, u"補完を行わない", u"None"},
    {Text::MenuCapsLock, u"CapsLock", u"Caps Lock"},
    {Text::MenuCloseTag, u"タグを閉じる", u"Close tags"},
    {Text::MenuWrapPaste, u"挟み込み", u"Wrap selection"},
    {Text::MenuFullWidthOff, u"全角の時は補完しない", u"No completion while typing full width"},
    {Text::MenuStartWithWindows, u"Windows の起動時に開始", u"Start with Windows"},
    {Text::MenuOffForApp, u"{} で使わない", u"Off in {}"},
    {Text::MenuOffForUnknownApp, u"このアプリケーションで使わない", u"Off in this application"},
    {Text::MenuOffApps, u"使わないアプリケーション", u"Applications switched off"},
    {Text::MenuNoOffApps, u"(なし)", u"(none)"},
    {Text::MenuCompletionOff, u"補完OFF", u"Completion OFF"},
    // Each language's row names the other in the other's own words.
    {Text::MenuOtherLanguage, u"English", u"Japanese"},
    {Text::MenuEnd, u"終了", u"Exit"},
    {Text::OffHere, u"{} では補完OFF", u"completion OFF in {}"},
    {Text::OnHere, u"{} で補完ON", u"completion ON in {}"},
    {Text::PasswordField, u"パスワード欄", u"a password field"},
    {Text::NoteSeparator, u"、", u", "},
    {Text::StatusOn, u"補完ON", u"Completion ON"},
    {Text::StatusOff, u"補完OFF", u"Completion OFF"},
    {Text::DialogInitialLabel, u"ホットキー変更", u"Change a hotkey"},
    {Text::DialogStyleSheetLabel, u"スタイルシート表示のホットキー", u"Hotkey for the style sheet list"},
    {Text::DialogAttributeLabel, u"属性一覧表示のホットキー", u"Hotkey for the attribute list"},
    {Text::DialogOnOffLabel, u"補完OnOffのホットキー", u"Hotkey for completion on/off"},
    {Text::DialogShift, u"Shift", u"Shift"},
    {Text::DialogCtrl, u"Controll", u"Ctrl"},
    {Text::DialogAlt, u"Alt", u"Alt"},
    {Text::DialogWindows, u"Windows", u"Windows"},
    {Text::DialogChange, u"変更", u"Change"},
    {Text::DialogCancel, u"キャンセル", u"Cancel"},
    {Text::KeySpace, u"スペース", u"Space"},
    {Text::KeyApplication, u"アプリケーションキー", u"Application key"},
    {Text::KeyColon, u":(コロン)", u": (colon)"},
    {Text::KeySemicolon, u";(セミコロン)", u"; (semicolon)"},
    {Text::KeyComma, u",(カンマ)", u", (comma)"},
    {Text::KeyPeriod, u".(ピリオド)", u". (period)"},
    {Text::KeyBackslashRo, u"\\(バックスラッシュ)", u"\\ (backslash)"},
    {Text::KeyConvert, u"変換", u"Convert"},
    {Text::KeyNonConvert, u"無変換", u"Nonconvert"},
    {Text::KeyKana, u"カタカナ/ひらがな/ローマ字 ", u"Katakana/Hiragana/Romaji"},
    {Text::DialogChooseKey, u"キーを一覧から選んでください。", u"Choose a key from the list."},
    {Text::DialogConfirm, u"ホットキーを変更してよろしいですか？", u"Change the hotkey?"},
    {Text::DialogFailed, u"失敗しました", u"The hotkey could not be changed."},
    {Text::AlreadyRunning, u"Tagloomweaver はすでに起動しています。", u"Tagloomweaver is already running."},
    {Text::SettingsNotSaved, u"設定を保存できませんでした。", u"The settings could not be saved."},
    {Text::WorkAreaFailed, u"画面領域の取得に失敗しました", u"The screen's work area could not be read."},
    {Text::WindowNotCreated, u"ウィンドウを作成できませんでした。", u"The program's window could not be created."},
    {Text::ClipboardNotOpened, u"クリップボードを開けませんでした", u"The clipboard could not be opened."},
    {Text::ListErrorTitle, u"お願いします", u"Please help"},
    {Text::ListErrorFirst, u"エラーが起こりました。変数を初期化します。", u"An error occurred. The list starts afresh."},
    {Text::ListErrorNames, u"どういう条件でこのダイアログが出たのか、バグ報告お願いします。",
     u"Please report what you were doing when this message appeared (no names)."},
    {Text::ListErrorRows, u"どういう条件でこのダイアログが出たのか、バグ報告をお願いします。",
     u"Please report what you were doing when this message appeared (no rows)."},
    {Text::DataFileEmpty, u"ファイルの読み取りに失敗しました", u"The file could not be read."},
    {Text::DataCountUnreadable, u"要素の数の読み取りに失敗しました", u"The number of entries could not be read."},
    {Text::DataElementUnreadable, u"要素の読み取りに失敗しました", u"An entry could not be read."},
    {Text::DataTooManyElements, u"要素の数が指定されている数よりも多いです",
     u"The file has more entries than its count says."},
    {Text::DataDescriptionUnreadable, u"説明の読み取りに失敗しました", u"A description could not be read."},
    {Text::DataCountMismatch, u"要素の数が指定されている値と違います",
     u"The number of entries differs from the file's count."},
    {Text::DataFileFailed, u"データファイルの読み込みに失敗しました", u"The data files could not be read."},
    {Text::InsertComma, u"insert.dat で「,」の読み取りに失敗しました", u"insert.dat: a \",\" could not be read."},
    {Text::InsertNumber, u"insert.dat で数値の読み取りに失敗しました", u"insert.dat: a number could not be read."},
    {Text::InsertFailed, u"insert.dat の読み取りに失敗しました", u"insert.dat could not be read."},
    {Text::ElevatedWindow,
     u"管理者として実行中のウィンドウでは補完できません。Tagloomweaver も管理者として起動してください。",
     u"No completion in a window run as administrator. Start Tagloomweaver as administrator too."},
    {Text::WrapNoCopy,
     u"選択範囲のコピーが届かなかったため、挟み込みは行いませんでした。選択範囲はそのままです。",
     u"The selection's copy did not arrive, so nothing was wrapped. The selection is unchanged."},
    {Text::WrapNotWhole, u"クリップボードに元に戻せない形式があるため、挟み込みは行いませんでした。",
     u"The clipboard holds a format that could not be put back, so nothing was wrapped."},
    {Text::WrapRemoveTags, u"タグを外す", u"Remove tags"},
    {Text::WrapBeforeEndTag, u"e.終了タグ直前に貼り付け", u"e. Paste before the end tag"},
};

static_assert(sizeof(kTable) / sizeof(kTable[0]) == kTextCount, "a text without its row");

}  // namespace

const TextRow* textTable() { return kTable; }

const char16_t* text(Text id, Language language) {
  const TextRow& row = kTable[static_cast<std::size_t>(id)];
  return language == Language::English ? row.english : row.japanese;
}

std::u16string text(Text id, Language language, const std::u16string& arg) {
  std::u16string s = text(id, language);
  const std::size_t at = s.find(u"{}");
  if (at != std::u16string::npos) s.replace(at, 2, arg);
  return s;
}

}  // namespace tlw
