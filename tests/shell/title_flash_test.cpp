#include <gtest/gtest.h>

#include "core/text.h"
#include "rig/parts.h"

namespace tlw {
namespace {

using test::ShellParts;

const std::u16string kTitle = u"無題 - メモ帳";

struct TitleChange {
  std::uint64_t at;
  std::u16string title;
};

// Advances ms milliseconds and records every change of the editor's title.
std::vector<TitleChange> watchTitle(ShellParts& p, std::uint64_t ms) {
  std::vector<TitleChange> changes;
  std::u16string last = p.desktop.editor().title();
  // Steps of one millisecond give each change its exact time; a single long advance would show
  // only the final title.
  for (std::uint64_t i = 0; i < ms; ++i) {
    p.desktop.advance(1);
    if (p.desktop.editor().title() != last) {
      last = p.desktop.editor().title();
      changes.push_back({p.desktop.now(), last});
    }
  }
  return changes;
}

TEST(TitleFlash, SwitchingOffFlashesTheStatusForTwoSeconds) {
  ShellParts p;
  p.showListOfElements();
  ASSERT_TRUE(p.list.isVisible());
  // Any value but -1 will do, so that the reset checked below can be seen.
  p.state.currentElement = 2;
  const std::uint64_t t0 = p.desktop.now();
  p.titleFlash.mnuOffChange();

  EXPECT_TRUE(p.typing.completionOff());
  EXPECT_EQ(p.titleFlash.statusText(), u"補完OFF");
  EXPECT_FALSE(p.list.isVisible());
  EXPECT_FALSE(p.popup.isVisible());
  EXPECT_EQ(p.state.typedText, u"");
  EXPECT_EQ(p.state.currentElement, -1);

  // Long enough for the flash's start, at most 2 ms late, and its 2000 ms.
  const auto changes = watchTitle(p, 2100);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_LE(changes[0].at - t0, 2u);
  EXPECT_EQ(changes[0].title, kTitle + u"   (補完OFF)");
  EXPECT_EQ(changes[1].at - changes[0].at, 2000u);
  EXPECT_EQ(changes[1].title, kTitle);
  EXPECT_FALSE(p.desktop.timerEnabled(p.titleFlash.timerId()));
  EXPECT_FALSE(p.titleFlash.restorePending());
  EXPECT_EQ(p.titleFlash.flashedWindow(), WindowHandle::None);

  // On again: the list does not come back.
  p.titleFlash.mnuOffChange();
  EXPECT_FALSE(p.typing.completionOff());
  EXPECT_EQ(p.titleFlash.statusText(), u"補完ON");
  const auto again = watchTitle(p, 2100);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].title, kTitle + u"   (補完ON)");
  EXPECT_FALSE(p.list.isVisible());
}

TEST(TitleFlash, ASecondSwitchDuringTheFlashOnlyPostponesTheRestore) {
  ShellParts p;
  p.titleFlash.mnuOffChange();
  // Shorter than the flash, so only its start is recorded here.
  std::vector<TitleChange> changes = watchTitle(p, 500);
  const std::uint64_t second = p.desktop.now();
  p.titleFlash.mnuOffChange();
  EXPECT_EQ(p.titleFlash.statusText(), u"補完ON");
  const auto rest = watchTitle(p, 3000);
  changes.insert(changes.end(), rest.begin(), rest.end());

  // The notice in the title stays at the first status although statusText has moved on.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].title, kTitle + u"   (補完OFF)");
  EXPECT_EQ(changes[1].title, kTitle);
  // The two seconds run from the second switch: with switches at 0 and 500 ms, the title returns
  // at 2500 ms, not 2000.
  EXPECT_EQ(changes[1].at, second + 2000);
}

TEST(TitleFlash, TitlesOutsideTheCodePageComeBackUnchanged) {
  ShellParts p;
  // Mixes scripts and a surrogate pair that no single ANSI code page holds, so a narrow conversion
  // on the way would lose characters.
  const std::u16string title = u"Ünïcode 한국어 \U0001F600 — ελληνικά";
  p.desktop.editor().setTitle(title);
  p.titleFlash.mnuOffChange();
  const auto changes = watchTitle(p, 2100);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].title, title + u"   (補完OFF)");
  EXPECT_EQ(changes[1].title, title);
}

TEST(TitleFlash, KeepsAtMost255CharactersOfTheTitle) {
  ShellParts p;
  const std::u16string longTitle(300, u'x');
  p.desktop.editor().setTitle(longTitle);
  p.titleFlash.mnuOffChange();
  const auto changes = watchTitle(p, 2100);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].title, std::u16string(255, u'x') + u"   (補完OFF)");
  // What was cut is not restored: the title comes back with 255 characters, not 300.
  EXPECT_EQ(changes[1].title, std::u16string(255, u'x'));

  // A cut through a surrogate pair leaves no half character behind.
  ShellParts q;
  // These are 254 + 2 = 256 code units. A cut at 255 would keep the first half of the pair, so
  // that half is dropped as well and 254 remain.
  std::u16string pairs = std::u16string(254, u'y') + u"\U0001F600";
  q.desktop.editor().setTitle(pairs);
  q.titleFlash.mnuOffChange();
  q.desktop.advance(2100);
  EXPECT_EQ(q.desktop.editor().title(), std::u16string(254, u'y'));
}

TEST(TitleFlash, AnUntitledWindowShowsOnlyTheStatus) {
  ShellParts p;
  p.desktop.editor().setTitle(u"");
  p.titleFlash.mnuOffChange();
  const auto changes = watchTitle(p, 2100);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].title, u"   (補完OFF)");
  EXPECT_EQ(changes[1].title, u"");
}

TEST(TitleFlash, TheFlashedWindowKeepsItsTitleEvenAfterTheForegroundMoves) {
  ShellParts p;
  auto& other = p.desktop.addEditor(u"other");
  p.titleFlash.mnuOffChange();
  p.desktop.advance(10);
  // The foreground moves during the flash, and the restore must go by the window that was flashed,
  // not the one now in front.
  p.desktop.userActivates(other.handle());
  p.desktop.advance(2100);
  EXPECT_EQ(p.desktop.editor().title(), kTitle);
  EXPECT_EQ(other.title(), u"other");
}

TEST(TitleFlash, AWindowGoneBeforeTheRestoreResetsTheFlash) {
  ShellParts p;
  auto& second = p.desktop.addEditor(u"second");
  p.titleFlash.mnuOffChange();
  p.desktop.advance(10);
  // The restore now has no window to write to, and must still clear its state so that the next
  // switch can flash another one.
  p.desktop.destroyEditor(p.desktop.editor().handle());
  p.desktop.userActivates(second.handle());
  p.desktop.advance(2100);
  EXPECT_FALSE(p.titleFlash.restorePending());
  EXPECT_EQ(p.titleFlash.flashedWindow(), WindowHandle::None);
  p.titleFlash.mnuOffChange();
  p.desktop.advance(5);
  // This is the second switch, so completion is on again.
  EXPECT_EQ(second.title(), u"second   (補完ON)");
}

TEST(TitleFlash, OnlyTheFlashedTitleIsPutBack) {
  // The window changes its own title during the flash (a new document, another file): the newer
  // title stays. A window that cuts the flashed title still gets its own title back.
  struct Case {
    const char* what;
    std::uint64_t changeAt;        // ms after the switch; 0: the window leaves its title alone
    std::u16string changedTo;
    bool switchAgain;              // on again 500 ms after the switch
    std::size_t keptChars;         // the window keeps only this much of a title set from outside
    std::u16string after;          // the title once the flash is over
  };
  const std::u16string saved = u"a.txt - メモ帳";
  const Case cases[] = {
      {"untouched", 0, u"", false, 0, saved},
      {"a new document", 300, kTitle, false, 0, kTitle},
      {"a new document, switched on again", 300, kTitle, true, 0, kTitle},
      {"a new document after switching on again", 900, kTitle, true, 0, kTitle},
      {"the window writes its own title again", 300, saved, false, 0, saved},
      {"the window writes a flashed-looking title", 300, saved + u"   (補完ON)", false, 0, saved + u"   (補完ON)"},
      {"a window that cuts titles", 0, u"", false, 14, saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellParts p;
    auto& editor = p.desktop.editor();
    editor.setTitle(saved);
    editor.setTitleKeptChars(c.keptChars);
    p.titleFlash.mnuOffChange();
    std::uint64_t elapsed = 0;
    const auto runTo = [&](std::uint64_t at) {
      p.desktop.advance(at - elapsed);
      elapsed = at;
    };
    if (c.changeAt != 0 && (!c.switchAgain || c.changeAt < 500)) {
      runTo(c.changeAt);
      editor.setTitle(c.changedTo);
    }
    if (c.switchAgain) {
      runTo(500);
      p.titleFlash.mnuOffChange();
    }
    if (c.changeAt != 0 && c.switchAgain && c.changeAt > 500) {
      runTo(c.changeAt);
      editor.setTitle(c.changedTo);
    }
    if (c.changeAt == 0) {
      runTo(100);
      EXPECT_NE(editor.title(), saved) << "the status is flashed";
    }
    runTo(3000);
    EXPECT_EQ(editor.title(), c.after);
    EXPECT_FALSE(p.titleFlash.restorePending());
    EXPECT_FALSE(p.desktop.timerEnabled(p.titleFlash.timerId()));
    EXPECT_EQ(p.titleFlash.flashedWindow(), WindowHandle::None);

    // The next switch flashes the title the window has now, and puts that one back.
    const std::u16string now = editor.title();
    p.titleFlash.mnuOffChange();
    p.desktop.advance(5);
    EXPECT_NE(editor.title(), now);
    p.desktop.advance(2100);
    EXPECT_EQ(editor.title(), now);
  }
}

TEST(TitleFlash, RestoreNowPutsAFlashedTitleBack) {
  ShellParts p;
  p.titleFlash.restoreNow();  // no switch yet: nothing to do
  p.titleFlash.mnuOffChange();
  p.desktop.advance(100);
  // Makes sure the flash has begun, otherwise the restore would prove nothing.
  ASSERT_EQ(p.desktop.editor().title(), kTitle + u"   (補完OFF)");
  p.titleFlash.restoreNow();
  EXPECT_EQ(p.desktop.editor().title(), kTitle);
  EXPECT_FALSE(p.desktop.timerEnabled(p.titleFlash.timerId()));
  // The stopped timer must not write the title a second time.
  EXPECT_TRUE(watchTitle(p, 3000).empty());

  // Switched but not yet flashed: the title is never touched.
  p.titleFlash.mnuOffChange();
  // No time has passed since the switch, so the flash itself has to be cancelled, not just its
  // restore.
  p.titleFlash.restoreNow();
  EXPECT_TRUE(watchTitle(p, 3000).empty());
  EXPECT_TRUE(p.desktop.faults().empty());
}

}  // namespace
}  // namespace tlw
