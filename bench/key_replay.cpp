// Replays typing traces on the simulated desktop through both capture paths and prints, per
// typing speed, the share of keystrokes lost, read wrong and reordered: polling and key events
// read by a timer tick, and the whole program woken by the key hook (no tick; completion
// switched off so that only capture is measured). A second table puts the program's own keys
// in the stream: at every ">" a close step pastes "</t>" (the Ctrl+V chord, letting the user's
// Shift go first) and moves the caret back with four Left presses, as the program does; it
// scores the spells and the editor's final text against the text the same keys give when every
// paste is over before the next key. Then times one idle poll of each path with
// Google Benchmark.
//
// The typing model: press-to-press intervals are log-normal with a mean of 12000 / WPM ms (five
// characters a word) and a spread like that of measured typists (sigma 0.45 in log space); key
// holds are log-normal around 80 + interval / 6 ms, so that holds run ~130 ms at 40 WPM and
// ~90 ms at 200 WPM and the next key often goes down before the last one is up (rollover),
// more often the faster the typist. Shift is pressed 30-90 ms before a shifted key and let go
// 10-80 ms after its press, often before the key itself is up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/text.h"
#include "keyboard/key_poller.h"
#include "keyboard/key_tables.h"
#include "sim/sim_desktop.h"

namespace {

using namespace tlw;

const char16_t* const kCorpus[] = {
    u"<table class=\"prices\"><tr><th>Item</th><th>Cost</th></tr><tr><td>Tea, green (50 g)</td>"
    u"<td>&yen;480</td></tr></table>",
    u"<p>Most of the week went into the new layout; the old one broke on narrow screens and "
    u"nobody liked the grey header anyway.</p>",
    u"<a href=\"/notes/2024-05.html\" title=\"May notes\">read the May notes</a> or "
    u"<em>skip ahead</em> to the summary at the end.",
    u"<div id=\"menu\"><ul><li>Home</li><li>About us</li><li>Contact</li></ul></div>",
    u"<style>body { margin: 0; font-family: sans-serif; } h1 { color: #336; }</style>",
    u"<img src=\"photo.jpg\" alt=\"The harbour at dusk\" width=\"640\" height=\"480\">",
    u"<form action=\"/send\" method=\"post\"><input type=\"text\" name=\"mail\"><button>Send</button></form>",
    u"Did you see that? The quick brown fox jumps over the lazy dog, again and again!",
};

struct KeyAction {
  double at;  // ms from the start
  std::uint8_t vk;
  bool down;
};

struct Trace {
  std::vector<KeyAction> actions;
  std::vector<std::u16string> expected;  // one spell per typed character
  int strokes = 0;
  int rollovers = 0;  // presses that went down while the previous key was still held
};

Trace makeTrace(double wpm, std::uint32_t seed, const KeyTables& tables) {
  std::mt19937 rng(seed);
  const double meanIki = 12000.0 / wpm;
  const double meanHold = 80.0 + meanIki / 6.0;
  auto logNormal = [&rng](double mean, double sigma) {
    // mean of a log-normal is exp(mu + sigma^2 / 2)
    std::lognormal_distribution<double> d(std::log(mean) - sigma * sigma / 2.0, sigma);
    return d(rng);
  };
  std::uniform_real_distribution<double> uniform(0.0, 1.0);

  struct Stroke {
    std::uint8_t vk;
    bool shift;
    double down, up;
  };
  std::vector<Stroke> strokes;
  std::vector<int> lastOf(256, -1);
  double t = 50.0;
  std::u16string text;
  for (const char16_t* line : kCorpus) text += std::u16string(line) + u" ";
  std::uniform_int_distribution<std::size_t> start(0, text.size() / 2);
  std::u16string run = text.substr(start(rng)) + text;
  for (char16_t c : run) {
    auto k = sim::keyForChar(c);
    if (!k) continue;
    double hold = std::max(25.0, logNormal(meanHold, 0.3));
    double down = t;
    if (lastOf[k->vk] >= 0) {
      // The same key again ("ll", or "ele" at speed): it has to come up first.
      Stroke& prev = strokes[static_cast<std::size_t>(lastOf[k->vk])];
      prev.up = std::min(prev.up, std::max(prev.down + 20.0, down - 8.0));
      down = std::max(down, prev.up + 8.0);
    }
    lastOf[k->vk] = static_cast<int>(strokes.size());
    strokes.push_back({k->vk, k->shift, down, down + hold});
    t = down + std::max(15.0, logNormal(meanIki, 0.45));
  }

  Trace trace;
  std::vector<std::pair<double, double>> shiftSpans;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const Stroke& s = strokes[i];
    trace.actions.push_back({s.down, s.vk, true});
    trace.actions.push_back({s.up, s.vk, false});
    trace.expected.push_back(tables.spell(s.vk, s.shift ? 1 : 0));
    if (i > 0 && strokes[i - 1].up > s.down) ++trace.rollovers;
    if (!s.shift) continue;
    // Shift comes after the previous key went down and goes before the next one does.
    double lo = i > 0 ? strokes[i - 1].down + 3.0 : 0.0;
    double hi = i + 1 < strokes.size() ? strokes[i + 1].down - 3.0 : s.up + 80.0;
    double sDown = std::max(lo, s.down - (30.0 + 60.0 * uniform(rng)));
    double sUp = std::min(hi, s.down + 10.0 + 70.0 * uniform(rng));
    sDown = std::min(sDown, s.down - 1.0);
    sUp = std::max(sUp, s.down + 1.0);
    if (!shiftSpans.empty() && shiftSpans.back().second >= sDown - 3.0) {
      shiftSpans.back().second = std::max(shiftSpans.back().second, sUp);  // Shift stays down
    } else {
      shiftSpans.push_back({sDown, sUp});
    }
  }
  for (const auto& [d, u] : shiftSpans) {
    trace.actions.push_back({d, sim::vk::Shift, true});
    trace.actions.push_back({u, sim::vk::Shift, false});
  }
  std::stable_sort(trace.actions.begin(), trace.actions.end(),
                   [](const KeyAction& a, const KeyAction& b) { return a.at < b.at; });
  trace.strokes = static_cast<int>(strokes.size());
  return trace;
}

struct Ticker : TimerCallback {
  KeyPoller* poller = nullptr;
  std::vector<std::u16string> spells;
  void onTimer(int) override {
    // Every waiting spell, as the program's input tick takes them.
    for (std::u16string s = poller->getPushedSpell(); !s.empty(); s = poller->getPushedSpell()) spells.push_back(std::move(s));
    poller->finishedHandling();
  }
};

std::vector<std::u16string> replay(const Trace& trace, CaptureMode mode, std::uint32_t tickMs) {
  sim::SimDesktop desk;
  if (mode == CaptureMode::KeyEvents && !desk.startKeyHook()) return {};
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller(desk, tables, flags, options, mode);
  Ticker ticker;
  ticker.poller = &poller;
  desk.runTimer(desk.createTimer(&ticker), tickMs, true);
  std::uint64_t start = desk.now();
  for (const KeyAction& a : trace.actions) {
    auto at = start + static_cast<std::uint64_t>(std::llround(a.at));
    if (at > desk.now()) desk.advance(at - desk.now());
    if (a.down) desk.pressKey(a.vk);
    else desk.releaseKey(a.vk);
  }
  desk.advance(1000);
  return ticker.spells;
}

// A stand-in for the program around the poller: every spell in order, a close step at ">",
// then the hook may let held keys go on.
struct Closer : TimerCallback {
  sim::SimDesktop* desk = nullptr;
  KeyPoller* poller = nullptr;
  ModifierFlags* flags = nullptr;
  std::vector<std::u16string> spells;
  void onTimer(int) override {
    for (std::u16string s = poller->getPushedSpell(); !s.empty(); s = poller->getPushedSpell()) {
      if (s == u">") closeStep();
      spells.push_back(std::move(s));
    }
    poller->finishedHandling();
  }
  void closeStep() {
    std::vector<KeyInput> paste;
    auto key = [&paste](std::uint8_t vk, bool down) { paste.push_back(KeyInput{vk, !down}); };
    OwnKeys own(*desk, *poller);
    own.declare('V');  // polling would read the program's own keys back
    own.declare(sim::vk::Left);
    if (flags->shiftDown) key(sim::vk::Shift, false);
    key(sim::vk::Control, true);
    key('V', true);
    key('V', false);
    key(sim::vk::Control, false);
    desk->sendKeys(paste);
    desk->letMessagesRun();
    std::vector<KeyInput> lefts;
    for (int i = 0; i < 4; ++i) {
      lefts.push_back(KeyInput{sim::vk::Left, false, true});
      lefts.push_back(KeyInput{sim::vk::Left, true, true});
    }
    desk->sendKeys(lefts);
  }
};

struct WithSequences {
  std::vector<std::u16string> spells;
  std::u16string text;
};

WithSequences replayWithSequences(const Trace& trace, CaptureMode mode, std::uint32_t tickMs) {
  sim::SimDesktop desk;
  if (mode == CaptureMode::KeyEvents && !desk.startKeyHook()) return {};
  desk.setTimerResolution(tickMs);
  desk.editor().setInputDelay(2);
  desk.userCopies(u"</t>");
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller(desk, tables, flags, options, mode);
  Closer closer;
  closer.desk = &desk;
  closer.poller = &poller;
  closer.flags = &flags;
  desk.runTimer(desk.createTimer(&closer), 1, true);
  std::uint64_t start = desk.now();
  for (const KeyAction& a : trace.actions) {
    auto at = start + static_cast<std::uint64_t>(std::llround(a.at));
    if (at > desk.now()) desk.advance(at - desk.now());
    if (a.down) desk.pressKey(a.vk);
    else desk.releaseKey(a.vk);
  }
  desk.advance(1000);
  return {closer.spells, desk.editor().text()};
}

// The text the typed keys give when each close step is over before the next key.
std::u16string expectedText(const std::vector<std::u16string>& typed) {
  std::u16string text;
  std::size_t caret = 0;
  for (const std::u16string& s : typed) {
    std::u16string ch = s == u"space" ? u" " : s;
    if (ch.size() != 1) continue;
    text.insert(caret, ch);
    caret += 1;
    if (ch == u">") text.insert(caret, u"</t>");
  }
  return text;
}

// The program as it runs: the hook wakes it for each key. The spells are those it logs.
std::vector<std::u16string> replayWoken(const Trace& trace) {
  sim::SimDesktop desk(TLW_SOURCE_DIR "/tests/fixtures/basic");
  App app(desk);
  if (!app.start() || !app.keyWakeActive()) return {};
  app.typing.setCompletionOff(true);
  std::uint64_t start = desk.now();
  for (const KeyAction& a : trace.actions) {
    auto at = start + static_cast<std::uint64_t>(std::llround(a.at));
    if (at > desk.now()) desk.advance(at - desk.now());
    if (a.down) desk.pressKey(a.vk);
    else desk.releaseKey(a.vk);
  }
  desk.advance(1000);
  std::vector<std::u16string> spells;
  for (const std::string& line : desk.logLines()) {
    if (line.rfind("SPELL ", 0) != 0) continue;
    spells.push_back(utf8ToUtf16(line.substr(6)));
  }
  return spells;
}

struct Score {
  long typed = 0, lost = 0, wrong = 0, reordered = 0;
};

// lost: typed spells missing from the output (as a multiset); wrong: output spells that were
// not typed (a "<" read as ","); reordered: spells that arrived, but out of typed order.
void score(const std::vector<std::u16string>& want, const std::vector<std::u16string>& got, Score& s) {
  std::vector<std::u16string> a = want, b = got;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::vector<std::u16string> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  // Longest common subsequence, two rows.
  std::vector<int> prev(got.size() + 1, 0), cur(got.size() + 1, 0);
  for (std::size_t i = 1; i <= want.size(); ++i) {
    for (std::size_t j = 1; j <= got.size(); ++j) {
      cur[j] = want[i - 1] == got[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    }
    std::swap(prev, cur);
  }
  long lcs = prev[got.size()];
  s.typed += static_cast<long>(want.size());
  s.lost += static_cast<long>(want.size() - common.size());
  s.wrong += static_cast<long>(got.size() - common.size());
  s.reordered += static_cast<long>(common.size()) - lcs;
}

double pct(long part, long whole) { return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / whole; }

void printTable(int tracesPerSpeed) {
  KeyTables tables;
  const double speeds[] = {40, 80, 120, 160, 200};
  const std::uint32_t ticks[] = {16, 10};  // Windows timer resolution; Wine's 1 ms timer
  std::printf("Key replay on the simulated desktop: %d traces per speed, percent of typed keystrokes\n",
              tracesPerSpeed);
  std::printf("%5s %5s %9s %9s | %8s %8s %8s | %8s %8s %8s\n", "WPM", "tick", "strokes", "rollover",
              "poll:lost", "wrong", "reorder", "evt:lost", "wrong", "reorder");
  for (std::uint32_t tick : ticks) {
    for (double wpm : speeds) {
      Score poll, events;
      long strokes = 0, rollovers = 0;
      for (int i = 0; i < tracesPerSpeed; ++i) {
        Trace trace = makeTrace(wpm, 1000u * static_cast<std::uint32_t>(wpm) + static_cast<std::uint32_t>(i), tables);
        strokes += trace.strokes;
        rollovers += trace.rollovers;
        score(trace.expected, replay(trace, CaptureMode::Polling, tick), poll);
        score(trace.expected, replay(trace, CaptureMode::KeyEvents, tick), events);
      }
      std::printf("%5.0f %3ums %9ld %8.1f%% | %8.2f%% %7.2f%% %7.2f%% | %7.2f%% %7.2f%% %7.2f%%\n", wpm, tick, strokes,
                  pct(rollovers, strokes), pct(poll.lost, poll.typed), pct(poll.wrong, poll.typed),
                  pct(poll.reordered, poll.typed), pct(events.lost, events.typed), pct(events.wrong, events.typed),
                  pct(events.reordered, events.typed));
    }
  }
  std::printf("\nThe whole program woken by the key hook (no tick), same traces\n");
  std::printf("%5s %9s | %8s %8s %8s\n", "WPM", "strokes", "wake:lost", "wrong", "reorder");
  for (double wpm : speeds) {
    Score woken;
    long strokes = 0;
    for (int i = 0; i < tracesPerSpeed; ++i) {
      Trace trace = makeTrace(wpm, 1000u * static_cast<std::uint32_t>(wpm) + static_cast<std::uint32_t>(i), tables);
      strokes += trace.strokes;
      score(trace.expected, replayWoken(trace), woken);
    }
    std::printf("%5.0f %9ld | %8.2f%% %7.2f%% %7.2f%%\n", wpm, strokes, pct(woken.lost, woken.typed),
                pct(woken.wrong, woken.typed), pct(woken.reordered, woken.typed));
  }
  std::fflush(stdout);
}

void printSequenceTable(int tracesPerSpeed) {
  KeyTables tables;
  const double speeds[] = {40, 80, 120, 160, 200};
  const std::uint32_t ticks[] = {16, 10};
  std::printf("\nWith the program's close step at every \">\" (paste chord + 4 Left), percent of typed keystrokes;\n"
              "text: characters of the editor's final text against the text of the same keys at a human pace\n");
  std::printf("%5s %5s %6s | %8s %8s %8s %9s | %8s %8s %8s %9s\n", "WPM", "tick", "closes", "poll:lost", "wrong",
              "reorder", "text:bad", "evt:lost", "wrong", "reorder", "text:bad");
  for (std::uint32_t tick : ticks) {
    for (double wpm : speeds) {
      Score poll, events, pollText, eventText;
      long closes = 0;
      for (int i = 0; i < tracesPerSpeed; ++i) {
        Trace trace = makeTrace(wpm, 1000u * static_cast<std::uint32_t>(wpm) + static_cast<std::uint32_t>(i), tables);
        std::u16string want = expectedText(trace.expected);
        closes += static_cast<long>(std::count(want.begin(), want.end(), u'>'));
        auto chars = [](const std::u16string& t) {
          std::vector<std::u16string> v;
          for (char16_t c : t) v.emplace_back(1, c);
          return v;
        };
        WithSequences p = replayWithSequences(trace, CaptureMode::Polling, tick);
        WithSequences e = replayWithSequences(trace, CaptureMode::KeyEvents, tick);
        score(trace.expected, p.spells, poll);
        score(trace.expected, e.spells, events);
        score(chars(want), chars(p.text), pollText);
        score(chars(want), chars(e.text), eventText);
      }
      auto bad = [](const Score& s) { return pct(s.lost + s.wrong + s.reordered, s.typed); };
      std::printf("%5.0f %3ums %6ld | %8.2f%% %7.2f%% %7.2f%% %8.2f%% | %7.2f%% %7.2f%% %7.2f%% %8.2f%%\n", wpm, tick,
                  closes, pct(poll.lost, poll.typed), pct(poll.wrong, poll.typed), pct(poll.reordered, poll.typed),
                  bad(pollText), pct(events.lost, events.typed), pct(events.wrong, events.typed),
                  pct(events.reordered, events.typed), bad(eventText));
    }
  }
  std::fflush(stdout);
}

// One tick with nothing new, the common case at a 1 ms timer.
void BM_IdlePoll(benchmark::State& state) {
  sim::SimDesktop desk;
  auto mode = state.range(0) == 0 ? CaptureMode::Polling : CaptureMode::KeyEvents;
  if (mode == CaptureMode::KeyEvents) desk.startKeyHook();
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  KeyPoller poller(desk, tables, flags, options, mode);
  for (auto _ : state) benchmark::DoNotOptimize(poller.getPushedSpell());
  state.SetLabel(mode == CaptureMode::Polling ? "polling" : "key events");
}
BENCHMARK(BM_IdlePoll)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  int traces = 4;
  bool tableOnly = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--traces=", 9) == 0) traces = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strcmp(argv[i], "--table-only") == 0) tableOnly = true;
    else rest.push_back(argv[i]);
  }
  printTable(traces);
  printSequenceTable(traces);
  if (tableOnly) return 0;
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
