// Fast typing in the whole program: the same keys at a human pace and at typist speed (with
// rollover, several keys between two ticks) must leave the same text, whatever the program pastes
// and moves in between; keys that arrive while the program sends its own keys wait behind them;
// a held key counts as often as the editor types it.
#include <algorithm>
#include <map>

#include "sim/scenario.h"

namespace tlw::sim {
namespace {

// A key as the user strikes it, with the modifiers held for it.
struct Stroke {
  std::uint8_t vk;
  bool shift = false, ctrl = false, alt = false;
};

// Characters on the JIS layout; {Name} for other keys and chords.
std::vector<Stroke> keysOf(const std::u16string& script) {
  static const std::map<std::u16string, Stroke> named = {
      {u"Enter", {vk::Return}},    {u"Tab", {vk::Tab}},     {u"Down", {vk::Down}},
      {u"Up", {vk::Up}},           {u"End", {vk::End}},     {u"Back", {vk::Back}},
      {u"Esc", {vk::Escape}},      {u"AltS", {'S', false, false, true}},
      {u"AltA", {'A', false, false, true}},                 {u"OnOff", {'Z', true, true, false}},
      {u"ShiftEnter", {vk::Return, true}},
  };
  std::vector<Stroke> out;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == u'{') {
      std::size_t end = script.find(u'}', i);
      out.push_back(named.at(script.substr(i + 1, end - i - 1)));
      i = end;
      continue;
    }
    std::optional<KeyStroke> k = keyForChar(script[i]);
    if (!k) throw std::invalid_argument("no key for a character of the script");
    out.push_back({k->vk, k->shift});
  }
  return out;
}

struct Pace {
  std::uint32_t intervalMs;  // press to press
  std::uint32_t holdMs;      // may pass the interval: the next key goes down first (rollover)
};
constexpr Pace kHuman{250, 60};

// Plays the strokes on a timeline, as a typist: a modifier goes down 2 ms before the key that
// needs it and stays down while the following keys need it too.
void play(SimDesktop& d, const std::vector<Stroke>& strokes, Pace pace) {
  struct Ev {
    std::uint64_t at;
    std::uint8_t vk;
    bool down;
  };
  std::vector<Ev> evs;
  bool shift = false, ctrl = false, alt = false;
  std::map<std::uint8_t, std::uint64_t> lastUp;
  std::uint64_t t = 10;
  for (const Stroke& s : strokes) {
    auto mod = [&](bool& held, bool want, std::uint8_t vk) {
      if (held != want) evs.push_back({t, vk, want});
      held = want;
    };
    mod(shift, s.shift, vk::Shift);
    mod(ctrl, s.ctrl, vk::Control);
    mod(alt, s.alt, vk::Menu);
    std::uint64_t down = t + 2;
    if (lastUp.count(s.vk) && lastUp[s.vk] >= down) {
      // The same key again: it comes up first.
      for (Ev& e : evs) {
        if (e.vk == s.vk && !e.down && e.at >= down) e.at = down - 1;
      }
    }
    evs.push_back({down, s.vk, true});
    // A chord's key comes up before its modifiers can change.
    std::uint64_t up = down + ((s.ctrl || s.alt) ? std::min(pace.holdMs, pace.intervalMs - 3) : pace.holdMs);
    evs.push_back({up, s.vk, false});
    lastUp[s.vk] = up;
    t += pace.intervalMs;
  }
  evs.push_back({t, vk::Shift, false});
  evs.push_back({t, vk::Control, false});
  evs.push_back({t, vk::Menu, false});
  std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.at < b.at; });
  const std::uint64_t start = d.now();
  // What the user's fingers hold; the hook may not have let the key state know yet.
  std::map<std::uint8_t, bool> held;
  for (const Ev& e : evs) {
    if (start + e.at > d.now()) d.advance(start + e.at - d.now());
    if (e.down) {
      d.pressKey(e.vk);
      held[e.vk] = true;
    } else if (held[e.vk]) {
      d.releaseKey(e.vk);
      held[e.vk] = false;
    }
  }
}

struct Outcome {
  std::u16string text;
  std::u16string clipboard;
};

// Wine fires the 1 ms timer about every 10 ms; the editor handles its input a little later.
Outcome typeWith(const std::u16string& script, Pace pace, bool hook = true, std::uint32_t tickMs = 10,
                 std::uint32_t editorDelayMs = 2) {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  s.desktop.setKeyHookAvailable(hook);
  s.desktop.setTimerResolution(tickMs);
  s.editor().setInputDelay(editorDelayMs);
  EXPECT_TRUE(s.start());
  s.desktop.userCopies(u"mine");
  play(s.desktop, keysOf(script), pace);
  s.advance(1500);
  return {s.textWithCaret(), s.clipboard().value_or(u"")};
}

// Each line holds completions: an end tag, a decided element, an attribute with its quotes, a
// capital letter right after ">", a list move, the style-sheet and attribute hotkeys, the
// on/off switch and the line break.
const std::u16string kScripts[] = {
    u"<table>Fast",
    u"<tab{Enter} b{Enter}1{End}>Row",
    u"<a{Enter} h{Enter}x{End}>link",
    u"<b>Hi <p>A quick",
    u"<a{Down}{Enter}>T",
    u"<div{AltS}co{Enter}{Enter}",
    u"<p{AltA}{Enter}",
    u"<p{OnOff}>no{OnOff}<b>Yes",
    u"<br{ShiftEnter}<p>Z",
    u"<ad{Back}{Back}{Back}{Enter}<d{Tab}>",
};

TEST(TypedOrderApp, FastTypingGivesTheTextOfAHumanPace) {
  for (const std::u16string& script : kScripts) {
    const Outcome human = typeWith(script, kHuman);
    for (Pace fast : {Pace{20, 45}, Pace{10, 35}, Pace{4, 3}}) {
      const Outcome run = typeWith(script, fast);
      EXPECT_EQ(run.text, human.text) << "script " << std::string(script.begin(), script.end()) << " at "
                                      << fast.intervalMs << " ms";
      EXPECT_EQ(run.clipboard, u"mine");
    }
  }
  // The human pace itself gave what a user expects.
  EXPECT_EQ(typeWith(kScripts[0], kHuman).text, u"<table>Fast|</table>");
  EXPECT_EQ(typeWith(kScripts[2], kHuman).text, u"<a href=\"x\">link|</a>");
}

TEST(TypedOrderApp, AWindowsTimerTickAndTheHotkeysOfTheFirstLineToo) {
  // 16 ms ticks: up to four keys come between two of them.
  for (const std::u16string& script : std::vector<std::u16string>{kScripts[1], kScripts[4], kScripts[6]}) {
    EXPECT_EQ(typeWith(script, Pace{10, 35}, true, 16).text, typeWith(script, kHuman, true, 16).text);
  }
}

TEST(TypedOrderApp, AnEditorSlowToTakeItsInputPastesWhatWasMeantForEachPaste) {
  // Two pastes a few ms apart: the second text must not be on the clipboard before the editor
  // has read the first paste, which it does only once it takes the keystroke.
  for (const std::u16string& script : std::vector<std::u16string>{kScripts[1], kScripts[4]}) {
    EXPECT_EQ(typeWith(script, Pace{4, 3}, true, 10, 15).text, typeWith(script, kHuman, true, 10, 15).text);
  }
}

TEST(TypedOrderApp, WithoutTheHookHotkeysStillComeAfterTheKeysBeforeThem) {
  // Polling sees at most one new key per tick: the hotkey's message waits for the key typed
  // just before it, at a pace polling can follow at all.
  for (const std::u16string& script : std::vector<std::u16string>{kScripts[1], kScripts[4]}) {
    EXPECT_EQ(typeWith(script, Pace{60, 30}, false, 10).text, typeWith(script, kHuman, false, 10).text);
  }
}

// --- Keys that arrive while the program is at work ---

// Types script at a human pace; when the program first acts after the trigger (the last key of
// script), the user's keys in `during` come, 1 ms apart; they must end up after the program's
// keys, as if typed afterwards.
std::u16string withKeysDuring(const std::u16string& script, const std::u16string& during, bool hook = true,
                              const std::u16string& pasteMenu = u"") {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  s.desktop.setKeyHookAvailable(hook);
  EXPECT_TRUE(s.start());
  if (!pasteMenu.empty()) s.chooseTrayMenu(pasteMenu);
  std::vector<Stroke> keys = keysOf(script);
  Stroke last = keys.back();
  keys.pop_back();
  play(s.desktop, keys, kHuman);
  s.advance(800);
  bool fired = false;
  std::vector<Stroke> extra = keysOf(during);
  auto arm = [&] {
    if (fired) return;
    fired = true;
    for (const Stroke& k : extra) {
      if (k.shift) s.desktop.pressKey(vk::Shift);
      s.desktop.pressKey(k.vk);
      s.desktop.releaseKey(k.vk);
      if (k.shift) s.desktop.releaseKey(vk::Shift);
    }
  };
  if (last.shift) s.desktop.pressKey(vk::Shift);
  if (last.ctrl) s.desktop.pressKey(vk::Control);
  if (last.alt) s.desktop.pressKey(vk::Menu);
  s.advance(5);
  // A short stroke, all of it before the program's next step: the keys during the program's
  // work are typed with no modifier of the trigger held.
  s.desktop.pressKey(last.vk);
  s.desktop.releaseKey(last.vk);
  if (last.alt) s.desktop.releaseKey(vk::Menu);
  if (last.ctrl) s.desktop.releaseKey(vk::Control);
  if (last.shift) s.desktop.releaseKey(vk::Shift);
  s.desktop.onProgramActs(arm);
  s.advance(1000);
  s.desktop.onProgramActs({});
  EXPECT_TRUE(fired);
  return s.textWithCaret();
}

std::u16string typedAfter(const std::u16string& script, const std::u16string& after, const std::u16string& pasteMenu = u"") {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  EXPECT_TRUE(s.start());
  if (!pasteMenu.empty()) s.chooseTrayMenu(pasteMenu);
  play(s.desktop, keysOf(script + after), kHuman);
  s.advance(1000);
  return s.textWithCaret();
}

TEST(TypedOrderApp, KeysDuringEachSequenceComeAfterIt) {
  struct Case {
    std::u16string script, during;
  } cases[] = {
      {u"<p>", u"Ab"},                  // end tag: paste and Left presses
      {u"<tab{Enter}", u" "},           // decided element: paste
      {u"<tab{Enter} b{Enter}", u"1"},  // attribute: paste and a Left between the quotes
      {u"<p{ShiftEnter}", u"Xy"},       // line break
      {u"<div{AltS}", u"col"},          // style-sheet list: the Ctrl tap after Alt, the "<"
  };
  for (const std::u16string paste : {u"Controll + V", u"Shift + Insert", u"Alt + E + P"}) {
    for (const Case& c : cases) {
      EXPECT_EQ(withKeysDuring(c.script, c.during, true, paste), typedAfter(c.script, c.during, paste))
          << std::string(c.script.begin(), c.script.end()) << " / " << std::string(paste.begin(), paste.end());
    }
  }
}

TEST(TypedOrderApp, ShiftHeldFromTheGreaterThanSignOntoTheNextLetter) {
  // "<table>F" with Shift held from ">" to "F": the paste lets Shift go, and the F is still a
  // capital.
  for (const std::u16string paste : {u"Controll + V", u"Shift + Insert", u"Alt + E + P"}) {
    ScenarioOptions o;
    o.start = false;
    Scenario s(o);
    ASSERT_TRUE(s.start());
    s.chooseTrayMenu(paste);
    play(s.desktop, keysOf(u"<table"), kHuman);
    s.advance(500);
    s.desktop.pressKey(vk::Shift);
    s.advance(20);
    s.desktop.tap(vk::OemPeriod, 10);
    s.advance(1);  // F goes down while the program still works on ">"
    s.desktop.tap('F', 10);
    s.desktop.releaseKey(vk::Shift);
    s.advance(10);
    s.desktop.tap('A', 10);
    s.advance(600);
    EXPECT_EQ(s.textWithCaret(), u"<table>Fa|</table>") << std::string(paste.begin(), paste.end());
    EXPECT_FALSE(s.desktop.isKeyDown(vk::Shift));
  }
}

TEST(TypedOrderApp, EachSequenceIsOneCallAndTheModifiersEndAsTheUserHoldsThem) {
  Scenario s;
  s.type(u"<p");
  s.desktop.clearSentKeys();
  s.desktop.pressKey(vk::Shift);
  s.desktop.tap(vk::OemPeriod, 10);
  s.advance(100);
  // The paste (Shift let go, Ctrl+V), then the Left presses, each in one call; Shift goes down
  // again before the user's next key, because the user still holds it.
  ASSERT_GE(s.desktop.sentBatches().size(), 2u);
  const auto& paste = s.desktop.sentBatches()[0];
  ASSERT_EQ(paste.size(), 5u);
  EXPECT_EQ(paste[0].vk, vk::Shift);
  EXPECT_FALSE(paste[0].down());
  EXPECT_EQ(paste[2].vk, 'V');
  EXPECT_EQ(s.desktop.sentBatches()[1].size(), 8u);  // </p>: four Left presses
  EXPECT_TRUE(s.desktop.isKeyDown(vk::Shift));
  s.desktop.tap('X', 10);
  s.desktop.releaseKey(vk::Shift);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"<p>X|</p>");
  EXPECT_FALSE(s.desktop.isKeyDown(vk::Shift));
}

TEST(TypedOrderApp, WrapPasteSequencesAndKeysTypedMeanwhile) {
  for (bool hook : {false, true}) {
    ScenarioOptions o;
    o.start = false;
    Scenario s(o);
    s.desktop.setKeyHookAvailable(hook);
    ASSERT_TRUE(s.start());
    s.editor().setText(u"a word b");
    s.editor().select(2, 6);
    s.desktop.setModalLoopMs(300);
    s.desktop.answerNextMenuByCaption(u"段落");
    s.press(vk::Apps);
    s.settle();
    EXPECT_EQ(s.textWithCaret(), u"a <p>word|</p> b");
    // The copy and the paste each went out in one call.
    for (const auto& batch : s.desktop.sentBatches()) {
      if (std::any_of(batch.begin(), batch.end(), [](const SentKey& k) { return k.vk == 'C'; })) {
        EXPECT_EQ(batch.size(), 4u);
      }
    }
    if (!hook) continue;
    // A key typed while the wrapped text is pasted lands behind the caret move.
    s.editor().setText(u"one two");
    s.editor().select(4, 7);
    bool fired = false;
    // After the paste's chord, before the Left presses (a key during the copy would be the menu's).
    s.desktop.onProgramActs([&] {
      if (fired) return;
      const auto& b = s.desktop.sentBatches();
      if (!std::any_of(b.begin(), b.end(), [](const auto& batch) {
            return std::any_of(batch.begin(), batch.end(), [](const SentKey& k) { return k.vk == 'V'; });
          }))
        return;
      fired = true;
      s.desktop.tap('Q', 1);
    });
    s.desktop.clearSentKeys();
    s.desktop.answerNextMenuByCaption(u"段落");
    s.press(vk::Apps);
    s.settle();
    s.desktop.onProgramActs({});
    EXPECT_TRUE(fired);
    EXPECT_EQ(s.textWithCaret(), u"one <p>twoq|</p>");
  }
}

// --- Held keys ---

TEST(TypedOrderApp, HeldBackspacePastTheLessThanSignLeavesEnterALineBreak) {
  Scenario s;
  s.desktop.setAutoRepeat(true, 660, 40);
  s.type(u"this is a <addr");
  ASSERT_TRUE(s.listVisible());
  s.desktop.pressKey(vk::Back);
  s.advance(1200);  // the first press and about 13 repeats: past "<" and into "a "
  s.desktop.releaseKey(vk::Back);
  s.advance(100);
  const std::u16string left = s.text();
  ASSERT_LT(left.size(), std::u16string(u"this is a ").size());
  EXPECT_FALSE(s.listVisible());
  s.press(vk::Return);
  s.settle();
  EXPECT_EQ(s.text(), left + u"\n");
}

TEST(TypedOrderApp, HeldLetterWithTheListOpenCountsEveryRepeat) {
  Scenario s;
  s.desktop.setAutoRepeat(true, 660, 40);
  s.type(u"<d");
  ASSERT_TRUE(s.listVisible());
  s.desktop.pressKey('E');
  s.advance(1000);
  s.desktop.releaseKey('E');
  s.advance(100);
  const std::u16string typed = s.text();
  ASSERT_GT(typed.size(), 5u);  // "<deeee…"
  EXPECT_FALSE(s.listVisible());
  s.press(vk::Return);
  s.settle();
  EXPECT_EQ(s.text(), typed + u"\n");
}

TEST(TypedOrderApp, HeldDownArrowMovesTheListOncePerRepeatAndTypesNothing) {
  Scenario s;
  s.desktop.setAutoRepeat(true, 660, 100);
  s.type(u"<");
  ASSERT_TRUE(s.listVisible());
  s.desktop.pressKey(vk::Down);
  s.advance(900);  // the press and 3 repeats
  s.desktop.releaseKey(vk::Down);
  s.advance(100);
  EXPECT_EQ(s.listSelection(), 4);
  EXPECT_EQ(s.text(), u"<");
}

}  // namespace
}  // namespace tlw::sim
