// Cost of one keystroke through the typing state machine and the list's refilter, on the shipped
// dictionaries (or the test fixture while there are none) and on dictionaries ten times larger.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/app.h"
#include "rig/parts.h"
#include "sim/sim_desktop.h"

namespace {

using tlw::test::EngineRig;

bool fileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::string dataFolder() {
  // TLW_BENCH_DATA names another data folder, e.g. the files of an earlier version, so that two
  // sets of data can be measured by the same build.
  if (const char* other = std::getenv("TLW_BENCH_DATA")) return other;
  const std::string shipped = std::string(TLW_SOURCE_DIR) + "/data";
  if (fileExists(shipped + "/HTML.dat")) return shipped;
  return std::string(TLW_SOURCE_DIR) + "/tests/fixtures/basic";
}

// Every entry copied `times` times; copies after the first get a suffix, so a prefix matches
// `times` times as many names and every list grows by the same factor.
tlw::TagDataList multiplied(const tlw::TagDataList& dict, int times) {
  tlw::TagDataList out;
  for (int copy = 0; copy < times; ++copy) {
    const std::u16string suffix = copy == 0 ? u"" : u"-" + tlw::toDecimal(copy);
    for (std::int16_t e = 0; e <= dict.getElementLength(); ++e) {
      out.addNewElement(dict.data(e, 0, 0) + suffix, dict.data(e, 0, 1), dict.data(e, 0, 2));
      const std::int16_t last = out.getElementLength();
      for (std::int16_t r = 1; r <= dict.getAttributeLength(e); ++r)
        out.addNewTag(last, dict.data(e, r, 0), dict.data(e, r, 1), dict.data(e, r, 2));
    }
  }
  return out;
}

struct Keystrokes {
  std::unique_ptr<EngineRig> rig;
  // Spells of one round, typed in order; each round starts and ends idle.
  std::vector<std::u16string> round;
};

// An element name, its attribute list, and back: "<", the first letters of a name, Esc.
Keystrokes prepare(int times) {
  Keystrokes k;
  k.rig = std::make_unique<EngineRig>(dataFolder());
  k.rig->echo = false;
  if (!k.rig->loaded) return k;
  for (auto& dict : k.rig->dictionaries.tagLists) dict = multiplied(dict, times);
  // The first letters of the elements that start with t (table, td ...) narrow the list step by step.
  k.round = {u"<", u"t", u"a", u"b", u"Esc", u"<", u"d", u"i", u"Esc"};
  return k;
}

void runRounds(benchmark::State& state, Keystrokes& k) {
  if (!k.rig->loaded) {
    state.SkipWithError("the data files could not be read");
    return;
  }
  std::size_t keystrokes = 0;
  for (auto _ : state) {
    for (const std::u16string& s : k.round) k.rig->typing.checkSpell(s);
    keystrokes += k.round.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(keystrokes));
  state.counters["elements"] = k.rig->dictionaries.tagLists[tlw::ModeElement].getElementLength() + 1;
  state.counters["per_key"] = benchmark::Counter(static_cast<double>(keystrokes),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::OneK::kIs1000);
}

void BM_ElementKeystroke(benchmark::State& state) {
  Keystrokes k = prepare(static_cast<int>(state.range(0)));
  runRounds(state, k);
}
BENCHMARK(BM_ElementKeystroke)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Typing outside any tag: the list stays hidden and only the typed text changes.
void BM_PlainKeystroke(benchmark::State& state) {
  Keystrokes k = prepare(static_cast<int>(state.range(0)));
  k.round = {u"h", u"e", u"l", u"l", u"o", u" ", u"return"};
  runRounds(state, k);
}
BENCHMARK(BM_PlainKeystroke)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Style-sheet completion: the property list, a property taken, its value list (the colours of
// border-color) shown and narrowed, and back out. Only the shipped data has these names.
void BM_StyleValueKeystroke(benchmark::State& state) {
  Keystrokes k = prepare(1);
  if (!k.rig->loaded) {
    state.SkipWithError("the data files could not be read");
    return;
  }
  const std::vector<std::u16string> property = {u"b", u"o", u"r", u"d", u"e", u"r", u"-", u"c", u"o", u"l", u"o", u"decide"};
  const std::vector<std::u16string> value = {u"r", u"e", u"Esc", u"Esc", u"Esc"};
  std::size_t keystrokes = 0;
  std::size_t valueRows = 0;
  for (auto _ : state) {
    k.rig->typing.showModeList(tlw::ModeStyleSheet);
    for (const std::u16string& s : property) k.rig->typing.checkSpell(s);
    // The program's next tick shows the values of the property just taken.
    if (k.rig->typing.state().forcedListPending) {
      k.rig->typing.forcedShowList();
      valueRows = k.rig->list.rows().size();
    }
    for (const std::u16string& s : value) k.rig->typing.checkSpell(s);
    keystrokes += property.size() + value.size() + 2;
  }
  if (valueRows == 0) state.SkipWithError("border-color's values were not listed");
  state.SetItemsProcessed(static_cast<std::int64_t>(keystrokes));
  state.counters["value_rows"] = static_cast<double>(valueRows);
  state.counters["per_key"] = benchmark::Counter(static_cast<double>(keystrokes),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_StyleValueKeystroke)->Unit(benchmark::kMicrosecond);

// One key from the keyboard to the typing machine: the key hook's queue (with, where the desktop
// reads keyboard layouts, what the key typed in the window's layout), the poller's spell, the
// typing machine. Arg 0 of the pair: 0, the fixed table; 1, a US layout told by the desktop.
void BM_HookKeystroke(benchmark::State& state) {
  Keystrokes k = prepare(1);
  if (!k.rig->loaded) {
    state.SkipWithError("the data files could not be read");
    return;
  }
  auto& rig = *k.rig;
  if (state.range(0) == 1) {
#if __has_include("platform/key_layout.h")
    rig.desktop.editor().setKeyboardLayout(tlw::sim::SimLayout::US);
#else
    state.SkipWithError("this build reads no keyboard layouts");
    return;
#endif
  }
  rig.poller.setCaptureMode(tlw::CaptureMode::KeyEvents);
  rig.desktop.startKeyHook();
  struct Stroke {
    std::uint8_t vk;
    bool shift;
  };
  // Arg 1 of the pair: 0, "<tab", Esc, "<di", Esc (the element keystrokes' round); 1, "hello" and
  // Enter outside any tag, where the key's own path is most of the cost.
  const std::vector<Stroke> element = {{188, true}, {'T', false}, {'A', false}, {'B', false}, {27, false},
                                       {188, true}, {'D', false}, {'I', false}, {27, false}};
  const std::vector<Stroke> plain = {{'H', false}, {'E', false}, {'L', false}, {'L', false}, {'O', false},
                                     {32, false}, {13, false}};
  const std::vector<Stroke>& round = state.range(1) == 1 ? plain : element;
  std::size_t keystrokes = 0;
  std::size_t spells = 0;
  for (auto _ : state) {
    for (const Stroke& s : round) {
      if (s.shift) rig.desktop.pressKey(16);
      rig.desktop.pressKey(s.vk);
      rig.desktop.releaseKey(s.vk);
      if (s.shift) rig.desktop.releaseKey(16);
      for (std::u16string spell = rig.poller.getPushedSpell(); !spell.empty(); spell = rig.poller.getPushedSpell()) {
        rig.typing.checkSpell(spell);
        ++spells;
      }
      rig.poller.finishedHandling();
    }
    keystrokes += round.size();
  }
  if (spells != keystrokes) state.SkipWithError("a key gave no spell, or more than one");
  state.SetItemsProcessed(static_cast<std::int64_t>(keystrokes));
  state.counters["per_key"] = benchmark::Counter(static_cast<double>(keystrokes),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_HookKeystroke)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// One key through the whole program on the simulated desktop, woken by the key hook: the App's
// questions of where the key goes (the window in front; its application and rule, kept while the
// window stays; the input method), the poller, the typing machine and the writer. The simulated desktop's own time is in
// the figure too (each key is handled in the next millisecond of its clock). Arg: 0, "hello",
// space and Enter outside any tag; 1, "<tab", Esc, "<di", Esc.
void BM_AppKeystroke(benchmark::State& state) {
  tlw::sim::SimDesktop desk(TLW_SOURCE_DIR "/tests/fixtures/basic");
  tlw::App app(desk);
  if (!app.start() || !app.keyWakeActive()) {
    state.SkipWithError("the program did not start with the key wake");
    return;
  }
  struct Stroke {
    std::uint8_t vk;
    bool shift;
  };
  const std::vector<Stroke> plain = {{'H', false}, {'E', false}, {'L', false}, {'L', false}, {'O', false},
                                     {32, false}, {13, false}};
  const std::vector<Stroke> element = {{188, true}, {'T', false}, {'A', false}, {'B', false}, {27, false},
                                       {188, true}, {'D', false}, {'I', false}, {27, false}};
  const std::vector<Stroke>& round = state.range(0) == 1 ? element : plain;
  std::size_t keystrokes = 0;
  for (auto _ : state) {
    for (const Stroke& s : round) {
      if (s.shift) desk.pressKey(16);
      desk.pressKey(s.vk);
      desk.advance(1);
      desk.releaseKey(s.vk);
      if (s.shift) desk.releaseKey(16);
      desk.advance(1);
    }
    keystrokes += round.size();
  }
  std::size_t spells = 0;
  for (const std::string& line : desk.logLines())
    if (line.rfind("SPELL ", 0) == 0) ++spells;
  if (spells != keystrokes) state.SkipWithError("a key gave no spell, or more than one");
  state.SetItemsProcessed(static_cast<std::int64_t>(keystrokes));
  state.counters["per_key"] = benchmark::Counter(static_cast<double>(keystrokes),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_AppKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
