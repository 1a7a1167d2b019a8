// Registration of the user hotkeys and the dispatch of hotkey messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "rig/parts.h"
#include "hotkeys/hotkey_registry.h"

namespace tlw::test {
namespace {

namespace vk = sim::vk;

class HotkeyTest : public ::testing::Test {
 protected:
  // Has to stay declared before the two references below: members are initialised in declaration
  // order, and both bind to parts of the rig.
  EngineRig rig;
  sim::SimDesktop& d = rig.desktop;
  HotkeyRegistry& hotkeys = rig.hotkeys;
  int onOffCalls = 0;
  int exchangeCalls = 0;

  HotkeyTest() {
    rig.echo = false;
    hotkeys.setActions({[this] { ++onOffCalls; }, [this] { ++exchangeCalls; },
                        [this] { rig.typing.checkSpell(u"decide"); },
                        [this](std::int16_t mode) { rig.typing.showModeList(mode); }, [] { return false; }, {}, {}, {}, {},
                        [this](std::uint8_t vk) { return rig.typing.listKey(vk); }});
  }

  void sendHotkey(std::uint16_t atom) {
    d.sendMessage(d.mainWindow(), msg::Hotkey, static_cast<std::uintptr_t>(static_cast<std::int16_t>(atom)), 0);
  }
  // The hotkey's message as Windows sends it: the id it is registered under is its atom.
  void sendHotkey(const char* name) {
    const auto atom = d.findAtom(name);
    ASSERT_TRUE(atom.has_value()) << name;
    sendHotkey(*atom);
  }
  std::string nameOf(std::uint32_t modifiers, std::uint32_t key) {
    auto h = d.findHotkey(modifiers, key);
    if (!h) return "";
    // The id is the atom, widened as a signed 16-bit number.
    EXPECT_LT(h->id, 0);
    return d.atomName(static_cast<std::uint16_t>(h->id));
  }
};

TEST_F(HotkeyTest, SetHotkeyRegistersTheUserHotkeysUnderTheirAtomsAndDeleteHotkeyRemovesThem) {
  // Both rounds share one rig, and the round with wrap paste comes first: an exchange hotkey or
  // atom left behind by deleteHotkey would show up in the second round's counts.
  for (bool wrap : {true, false}) {
    SCOPED_TRACE(wrap ? "wrap paste on" : "wrap paste off");
    rig.options.wrapPaste = wrap;
    hotkeys.setHotkey();
    EXPECT_TRUE(rig.hotkeys.registered());
    // Modifiers are the Win32 bits Alt 1, Ctrl 2, Shift 4 and Win 8, and keys are virtual-key
    // codes: (1, 83) is Alt+S, (6, 90) is Ctrl+Shift+Z, and (0, 93) is the application key alone.
    EXPECT_EQ(nameOf(1, 83), "HOTKEY_CSSLISTSHOW");
    EXPECT_EQ(nameOf(1, 65), "HOTKEY_ATTRIBUTELISTSHOW");
    EXPECT_EQ(nameOf(6, 90), "HOTKEY_ONOFF");
    EXPECT_EQ(nameOf(0, 93), wrap ? "HOTKEY_EXCHANGE" : "");
    EXPECT_EQ(d.hotkeys().size(), wrap ? 4u : 3u);
    EXPECT_EQ(d.atoms().size(), wrap ? 4u : 3u);

    hotkeys.deleteHotkey();
    EXPECT_FALSE(rig.hotkeys.registered());
    EXPECT_TRUE(d.hotkeys().empty());
    EXPECT_TRUE(d.atoms().empty());
  }
  EXPECT_TRUE(d.faults().empty());
}

TEST_F(HotkeyTest, AChangedUserHotkeySettingReplacesOneHotkeyAndReregistersTheGroup) {
  struct Case {
    std::int16_t index;
    std::uint32_t mods;
    std::uint32_t key;
    const char* atom;  // the hotkey now at (mods, key); nullptr: nothing changed
  };
  for (Case c : {Case{1, 2, 70, "HOTKEY_CSSLISTSHOW"}, Case{2, 5, 71, "HOTKEY_ATTRIBUTELISTSHOW"},
                 Case{3, 8, 72, "HOTKEY_ONOFF"}, Case{4, 5, 70, nullptr}}) {
    SCOPED_TRACE(c.index);
    EngineRig r;
    HotkeyRegistry& h = r.hotkeys;
    h.setHotkey();
    r.settings.setUserHotkey(static_cast<UserHotkey>(c.index), static_cast<std::int32_t>(c.mods),
                             static_cast<std::int16_t>(c.key));
    EXPECT_EQ(r.desktop.hotkeys().size(), 4u);
    EXPECT_EQ(r.desktop.atoms().size(), 4u);
    auto found = r.desktop.findHotkey(c.mods, c.key);
    if (c.atom) {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(r.desktop.atomName(static_cast<std::uint16_t>(found->id)), c.atom);
    } else {
      EXPECT_FALSE(found.has_value());
      EXPECT_TRUE(r.desktop.findHotkey(1, 83).has_value());
      EXPECT_EQ(r.hotkeys.settings().cssHotkeyModifiers, 1);
      EXPECT_EQ(r.hotkeys.settings().attributeHotkeyKey, 65);
      EXPECT_EQ(r.hotkeys.settings().onOffHotkeyKey, 90);
    }
  }
}

TEST_F(HotkeyTest, LineBreakAndWrapPasteHotkeysComeAndGoWithTheirAtoms) {
  hotkeys.setBRHotkey();
  EXPECT_EQ(nameOf(4, 13), "HOTKEY_BR");
  hotkeys.deleteBRHotkey();
  EXPECT_FALSE(d.findHotkey(4, 13).has_value());

  // Switching wrap paste on twice still holds one atom, and removing the group takes it along
  // even when the option was switched off in between.
  hotkeys.setExchangeHotkey();
  hotkeys.setExchangeHotkey();
  ASSERT_EQ(d.atoms().size(), 1u);
  // Atoms are counted by reference, so a second add without a delete would give 2 here, and a
  // single removal would then leave the atom behind.
  EXPECT_EQ(d.atoms().front().references, 1);
  rig.options.wrapPaste = false;
  hotkeys.deleteHotkey();
  EXPECT_TRUE(d.hotkeys().empty());
  EXPECT_TRUE(d.atoms().empty());
  EXPECT_TRUE(d.faults().empty());
}

TEST_F(HotkeyTest, EveryMessageReachesTheProgramsProcedure) {
  d.sendMessage(d.mainWindow(), msg::MouseMove, 7, 9);
  hotkeys.setHotkey();
  sendHotkey("HOTKEY_ONOFF");
  sendHotkey(0x1234);  // no hotkey of ours: passed on unhandled
  EXPECT_EQ(onOffCalls, 1);
  const auto& seen = d.defaultProcMessages();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, msg::MouseMove);
  EXPECT_EQ(seen[0].wParam, 7u);
  EXPECT_EQ(seen[0].lParam, 9);
  EXPECT_EQ(seen[1].message, msg::Hotkey);
  EXPECT_EQ(seen[2].message, msg::Hotkey);
}

TEST_F(HotkeyTest, DispatchRunsTheActionOfEachHotkey) {
  hotkeys.setHotkey();
  hotkeys.setBRHotkey();

  // List moves, while the list is shown.
  rig.spells({u"<", u"a"});
  ASSERT_EQ(d.listSelection(), 0);
  sendHotkey("HOTKEY_DOWN");
  EXPECT_EQ(d.listSelection(), 1);
  sendHotkey("HOTKEY_ROLLDOWN");
  EXPECT_EQ(d.listSelection(), 2);
  sendHotkey("HOTKEY_UP");
  EXPECT_EQ(d.listSelection(), 1);
  sendHotkey("HOTKEY_ROLLUP");
  EXPECT_EQ(d.listSelection(), 0);

  // Tab decides like Enter.
  sendHotkey("HOTKEY_TAB");
  EXPECT_EQ(rig.state.currentElement, kA);
  EXPECT_FALSE(rig.listShown());

  sendHotkey("HOTKEY_CSSLISTSHOW");
  EXPECT_EQ(rig.state.completionMode, ModeStyleSheet);
  EXPECT_EQ(rig.state.savedElement, kA);
  EXPECT_EQ(rig.rows().front(), u"color:;");

  sendHotkey("HOTKEY_ATTRIBUTELISTSHOW");
  EXPECT_EQ(rig.state.completionMode, ModeAttribute);
  EXPECT_EQ(rig.rows().front(), u"id=\"\"");

  sendHotkey("HOTKEY_ONOFF");
  sendHotkey("HOTKEY_EXCHANGE");
  EXPECT_EQ(onOffCalls, 1);
  EXPECT_EQ(exchangeCalls, 1);

  sendHotkey("HOTKEY_BR");
  EXPECT_EQ(d.editor().text(), u"<br>");
}

TEST_F(HotkeyTest, EnterWhileTheListIsShownDecidesAndIsNotReadAsTyping) {
  rig.spells({u"<", u"t", u"a"});
  ASSERT_TRUE(rig.listShown());
  d.pressKey(vk::Return);
  d.advance(1);
  EXPECT_EQ(rig.state.currentElement, kTable);
  EXPECT_EQ(d.editor().text(), u"ble");
  // The poller sees Enter down but was told about it.
  EXPECT_EQ(rig.poller.getPushedSpell(), u"");
  d.releaseKey(vk::Return);
}

TEST_F(HotkeyTest, AHotkeyArrivingDuringAnActionIsPassedOnWithoutAction) {
  hotkeys.setBRHotkey();
  // Two Shift+Enter messages queued: the first insertion lets messages run and meets the second.
  const auto id = static_cast<std::uintptr_t>(static_cast<std::int16_t>(*d.findAtom("HOTKEY_BR")));
  d.postMessage(d.mainWindow(), msg::Hotkey, id, 0);
  d.postMessage(d.mainWindow(), msg::Hotkey, id, 0);
  d.advance(5);
  EXPECT_EQ(d.editor().text(), u"<br>");
  EXPECT_EQ(d.defaultProcMessages().size(), 2u);
  EXPECT_FALSE(hotkeys.hotkeyDispatchBusy());
}

TEST_F(HotkeyTest, AltHotkeyKeepsTheEditorOutOfItsMenuBar) {
  // Alt alone does enter the menu bar: the check below can fail.
  d.tap(vk::Menu);
  d.advance(1);
  ASSERT_TRUE(d.editor().inMenuMode());
  d.tap(vk::Escape);
  d.advance(1);
  ASSERT_FALSE(d.editor().inMenuMode());

  hotkeys.setHotkey();
  d.clearSentKeys();
  d.chord({vk::Menu}, 'S');
  d.advance(5);
  EXPECT_FALSE(d.editor().inMenuMode());
  EXPECT_EQ(rig.state.completionMode, ModeStyleSheet);
  const auto& sent = d.sentKeys();
  EXPECT_NE(std::find(sent.begin(), sent.end(), sim::SentKey{vk::Control, 0, 0}), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), sim::SentKey{vk::Control, 0, keyflag::KeyUp}), sent.end());
}

TEST_F(HotkeyTest, HotkeyWithoutAltSendsNoMaskingKey) {
  hotkeys.setHotkey();
  d.clearSentKeys();
  d.chord({vk::Control, vk::Shift}, 'Z');
  d.advance(5);
  EXPECT_EQ(onOffCalls, 1);
  for (const sim::SentKey& k : d.sentKeys()) EXPECT_NE(k.vk, vk::Control);
}

}  // namespace
}  // namespace tlw::test

namespace tlw::test {
namespace {

// An application that keeps its keys: the hotkey that still arrived goes to it as its key, and
// every hotkey but the on/off switch is let go until it is no longer in front.
TEST(HotkeysForTheFront, AreLetGoAndTheKeyThatCameIsPassedOn) {
  EngineRig rig;
  sim::SimDesktop& d = rig.desktop;
  bool keeps = false;
  HotkeyActions actions;
  actions.frontKeepsKeys = [&] {
    rig.hotkeys.keepKeysForFront(keeps);
    return keeps;
  };
  int exchanges = 0;
  actions.startExchange = [&] { ++exchanges; };
  rig.hotkeys.setActions(actions);
  rig.hotkeys.setHotkey();
  rig.hotkeys.setBRHotkey();
  ASSERT_EQ(d.hotkeys().size(), 5u);

  keeps = true;
  d.clearSentKeys();
  rig.hotkeys.onHotkey(hotkey::WrapPaste, 93);
  EXPECT_EQ(exchanges, 0);
  ASSERT_EQ(d.sentKeys().size(), 2u);
  EXPECT_EQ(d.sentKeys()[0].vk, 93);
  EXPECT_TRUE(d.sentKeys()[0].flags & keyflag::ExtendedKey);
  // Only the on/off switch is held while the application is in front; the menu may switch the
  // line break meanwhile, and what it chose is taken back afterwards.
  ASSERT_EQ(d.hotkeys().size(), 1u);
  EXPECT_TRUE(d.findHotkey(6, 90).has_value());
  rig.hotkeys.deleteBRHotkey();
  rig.hotkeys.keepKeysForFront(false);
  EXPECT_EQ(d.hotkeys().size(), 4u);
  EXPECT_FALSE(d.findHotkey(mod::Shift, vk::Return).has_value());
  rig.hotkeys.deleteHotkey();
  EXPECT_TRUE(d.hotkeys().empty());
}

}  // namespace
}  // namespace tlw::test
