// Random spell sequences, hotkey actions and option switches never break the state invariants:
// every index the completion state holds points into the dictionary it is used with.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <sys/stat.h>

#include "rig/parts.h"
#include "core/text.h"

namespace tlw::test {
namespace {

constexpr std::uint32_t kSeed = 20240611;


class RandomTyping {
 public:
  RandomTyping(EngineRig& rig, std::uint32_t seed) : rig_(rig), rng_(seed) {
    const auto& codes = rig.tables.codes();
    // The first three codes are modifiers, read only as states.
    for (std::size_t i = 3; i < codes.size(); ++i) {
      for (int shift : {0, 1}) {
        const std::u16string& s = rig.tables.spell(codes[i], shift);
        if (!s.empty()) spells_.push_back(s);
      }
    }
  }

  // One step; returns a short description of what was done.
  std::string step() {
    const int roll = pick(100);
    if (roll < 35) return give(spells_[static_cast<std::size_t>(pick(static_cast<int>(spells_.size())))]);
    if (roll < 57) return give(guidedLetter());
    if (roll < 67) return give(u"decide");
    if (roll < 71) return give(u"<");
    if (roll < 74) return give(u">");
    if (roll < 77) return give(u" ");
    if (roll < 79) return give(u"Esc");
    if (roll < 86) return give(u"backspace");
    if (roll < 88) {
      rig_.styleHotkey();
      return "style-sheet hotkey";
    }
    if (roll < 90) {
      rig_.attributeHotkey();
      return "attribute hotkey";
    }
    if (roll < 93) {
      switch (pick(4)) {
        case 0: rig_.list.listMoveUp(); break;
        case 1: rig_.list.listMoveDown(); break;
        case 2: rig_.list.listMoveRollup(); break;
        default: rig_.list.listMoveRollDown(); break;
      }
      return "list move";
    }
    if (roll < 94) {
      // The on/off switch: the mark flips and the list goes away.
      rig_.typing.setCompletionOff(!rig_.typing.completionOff());
      rig_.list.form_visible(false);
      rig_.popup.form2_visible(false);
      return "on/off";
    }
    if (roll < 95) {
      rig_.options.closeTag = !rig_.options.closeTag;
      return "close-tag option";
    }
    if (roll < 96) {
      rig_.typing.setPreClosePasteData(u"pre");
      return "pre-close text";
    }
    if (roll < 97) {
      // Wrap paste before an end tag starts element completion itself.
      rig_.typing.setMode(ModeElement);
      rig_.typing.checkSpell(u"<");
      return "wrap paste start";
    }
    rig_.list.form_visible(false);
    return "list hidden from outside";
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // The next letter of a listed row, so that typing reaches acceptances and deep states.
  std::u16string guidedLetter() {
    const auto& rows = rig_.list.rows();
    if (!rig_.list.isVisible() || rows.empty()) return spells_[static_cast<std::size_t>(pick(static_cast<int>(spells_.size())))];
    const std::u16string& row = rows[static_cast<std::size_t>(pick(static_cast<int>(rows.size())))];
    const std::size_t n = rig_.state.typedText.size();
    if (n < row.size() && row.compare(0, n, rig_.state.typedText) == 0) return std::u16string(1, row[n]);
    return std::u16string(1, row[static_cast<std::size_t>(pick(static_cast<int>(row.size())))]);
  }

  // As the input tick hands a spell on: a pending forced list takes the tick instead.
  std::string give(const std::u16string& s) {
    if (rig_.state.forcedListPending) {
      rig_.typing.forcedShowList();
      return "forced list (" + utf16ToUtf8(s) + " lost)";
    }
    rig_.typing.checkSpell(s);
    return "spell " + utf16ToUtf8(s);
  }

  EngineRig& rig_;
  std::mt19937 rng_;
  std::vector<std::u16string> spells_;
};

// Empty when the state is sound; otherwise what is wrong.
std::string violations(EngineRig& rig) {
  const TypingState& st = rig.state;
  std::ostringstream out;
  if (st.completionMode < ModeElement || st.completionMode > ModeAttribute) {
    out << "mode " << st.completionMode << "; ";
    return out.str();
  }
  const std::int16_t last = rig.dictionaries[st.completionMode].getElementLength();
  if (st.currentElement < -1 || st.currentElement > last)
    out << "currentElement " << st.currentElement << " outside mode " << st.completionMode << " (last " << last << "); ";
  const std::int16_t lastElement = rig.dictionaries[ModeElement].getElementLength();
  if (st.savedElement < -1 || st.savedElement > lastElement)
    out << "savedElement " << st.savedElement << " outside the element dictionary; ";
  if (st.completionMode == ModeAttribute && st.currentElement != -1) out << "an entry open in attribute mode; ";
  if (!rig.desktop.messageBoxes().empty()) out << "message box: " << utf16ToUtf8(rig.desktop.messageBoxes().back().text) << "; ";
  if (!rig.desktop.faults().empty()) out << "desktop fault: " << rig.desktop.faults().back() << "; ";
  const bool shown = rig.list.isVisible();
  if (shown != rig.desktop.isProgramWindowVisible(rig.desktop.mainWindow())) out << "list window out of step; ";
  if (shown != rig.desktop.findHotkey(0, 13).has_value()) out << "Enter hotkey out of step with the list; ";
  if (shown && rig.list.rows().empty()) out << "empty list shown; ";
  return out.str();
}

void runSequences(const std::function<std::unique_ptr<EngineRig>()>& makeRig, int sequences, int steps) {
  std::printf("random spells: seed %u, %d sequences of %d steps\n", kSeed, sequences, steps);
  for (int n = 0; n < sequences; ++n) {
    std::unique_ptr<EngineRig> rig = makeRig();
    ASSERT_TRUE(rig->loaded);
    RandomTyping typing(*rig, kSeed + static_cast<std::uint32_t>(n));
    std::vector<std::string> trail;
    for (int i = 0; i < steps; ++i) {
      trail.push_back(typing.step());
      const std::string bad = violations(*rig);
      if (!bad.empty()) {
        std::string path;
        for (const std::string& t : trail) path += "\n  " + t;
        FAIL() << "sequence " << n << " (seed " << kSeed + n << ") step " << i << ": " << bad << path;
      }
    }
  }
}

TEST(RandomSpells, SmallDictionariesKeepTheInvariants) {
  runSequences([] { return std::make_unique<EngineRig>(); }, 2000, 80);
}

// Style-sheet and attribute dictionaries much longer than the element dictionary: an index that
// leaks from one into the other mostly falls outside, where the checks see it.
std::unique_ptr<EngineRig> rigWithLongStyleSheets() {
  auto rig = std::make_unique<EngineRig>();
  std::vector<DictEntry> styles;
  std::vector<DictEntry> attributes;
  const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 60; ++i) {
    std::u16string name = {letters[static_cast<std::size_t>(i % 26)], letters[static_cast<std::size_t>(i / 26)]};
    std::vector<std::u16string> values;
    if (i % 3 != 0) values = {name + u"1", name + u"2"};
    styles.push_back({name + (i % 2 ? u":;" : u": ;"), u"", values});
    if (i < 40) attributes.push_back({name + u"=\"\"", u"", {}});
  }
  styles.push_back({u"style=\"\"", u"", {}});
  rig->dictionaries.tagLists[ModeStyleSheet] = makeDict(styles);
  rig->dictionaries.tagLists[ModeAttribute] = makeDict(attributes);
  return rig;
}

TEST(RandomSpells, LongStyleAndAttributeDictionariesKeepTheInvariants) {
  runSequences(rigWithLongStyleSheets, 2000, 80);
}

TEST(RandomSpells, ShippedDictionariesKeepTheInvariants) {
  const std::string folder = std::string(TLW_SOURCE_DIR) + "/data";
  struct stat info {};
  if (stat((folder + "/HTML.dat").c_str(), &info) != 0) GTEST_SKIP() << "no data/HTML.dat yet";
  // Read once: converting the files from code page 932 costs far more than a sequence.
  const EngineRig loaded(folder);
  ASSERT_TRUE(loaded.loaded);
  const auto dictionaries = loaded.dictionaries.tagLists;
  runSequences(
      [&dictionaries] {
        auto rig = std::make_unique<EngineRig>();
        rig->dictionaries.tagLists = dictionaries;
        return rig;
      },
      1000, 80);
}

}  // namespace
}  // namespace tlw::test
