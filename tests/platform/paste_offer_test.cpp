// The consumption of a paste offer, as every desktop follows it: a table of what the clipboard's
// readers and takers do, and where the offer stands after it.
#include "platform/paste_offer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tlw {
namespace {

enum class Ev { TargetRead, OtherRead, ReaderDone, Taken, Restored };

void apply(PasteConsumption& c, Ev e) {
  switch (e) {
    case Ev::TargetRead: c.read(true); break;
    case Ev::OtherRead: c.read(false); break;
    case Ev::ReaderDone: c.readerDone(); break;
    case Ev::Taken: c.taken(); break;
    case Ev::Restored: c.restored(); break;
  }
}

TEST(PasteConsumption, WhereTheOfferStandsAfterWhatTheReadersDid) {
  using S = PasteState;
  struct Case {
    const char* what;
    std::vector<Ev> events;
    S state;
    std::vector<S> told;  // what the listener heard, in order
  };
  const std::vector<Case> cases = {
      {"nothing yet", {}, S::Offered, {}},
      {"read by the paste's window", {Ev::TargetRead}, S::Read, {S::Read}},
      {"read, then done", {Ev::TargetRead, Ev::ReaderDone}, S::Done, {S::Read, S::Done}},
      {"read twice in one opening: told once", {Ev::TargetRead, Ev::TargetRead, Ev::ReaderDone}, S::Done,
       {S::Read, S::Done}},
      {"a monitor's read is not the paste", {Ev::OtherRead}, S::Offered, {}},
      {"a monitor reading and closing says nothing of the paste", {Ev::OtherRead, Ev::ReaderDone}, S::Offered, {}},
      {"the paste after a monitor", {Ev::OtherRead, Ev::TargetRead, Ev::ReaderDone}, S::Done, {S::Read, S::Done}},
      {"taken before the read", {Ev::Taken}, S::Taken, {S::Taken}},
      {"taken wins after the read", {Ev::TargetRead, Ev::Taken}, S::Taken, {S::Read, S::Taken}},
      {"a read after the taking changes nothing", {Ev::Taken, Ev::TargetRead, Ev::ReaderDone}, S::Taken, {S::Taken}},
      {"restored ends it, without a word", {Ev::TargetRead, Ev::ReaderDone, Ev::Restored}, S::Restored,
       {S::Read, S::Done}},
      {"nothing after the restore", {Ev::Restored, Ev::Taken, Ev::TargetRead}, S::Restored, {}},
      {"restored over a taking does not undo it", {Ev::Taken, Ev::Restored}, S::Taken, {S::Taken}},
  };
  for (const Case& c : cases) {
    std::vector<S> told;
    PasteConsumption m([&](S s) { told.push_back(s); });
    for (Ev e : c.events) apply(m, e);
    EXPECT_EQ(m.state(), c.state) << c.what;
    EXPECT_EQ(told, c.told) << c.what;
  }
}

TEST(PasteConsumption, CountsTheReadsOfEachKind) {
  PasteConsumption m;
  m.read(false);
  m.read(true);
  m.read(true);
  m.read(false);
  EXPECT_EQ(m.targetReads(), 2);
  EXPECT_EQ(m.foreignReads(), 2);
}

// The listener may end whatever holds the machine (the core ends its run when the clipboard is
// taken): nothing of the machine is used after it returns.
TEST(PasteConsumption, TheListenerMayEndTheOfferThatHoldsIt) {
  struct Holder {
    PasteConsumption machine;
  };
  std::unique_ptr<Holder> holder;
  int told = 0;
  holder = std::make_unique<Holder>(Holder{PasteConsumption([&](PasteState) {
    ++told;
    holder.reset();
  })});
  holder->machine.taken();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(holder, nullptr);
}

TEST(SavedClipboard, CopiesOfOneSavingAreEqualAndTwoSavingsAreNot) {
  struct Bytes : SavedClipboard::Content {
    std::string data;
  };
  auto one = std::make_shared<Bytes>();
  one->data = "x";
  auto two = std::make_shared<Bytes>();
  two->data = "x";
  const SavedClipboard a(one, true), copy = a, b(two, true);
  EXPECT_EQ(a, copy);
  EXPECT_NE(a, b);
  EXPECT_TRUE(SavedClipboard().whole());
  EXPECT_EQ(SavedClipboard().content(), nullptr);
  const SavedClipboard partial(one, false, "format 128");
  EXPECT_FALSE(partial.whole());
  EXPECT_EQ(partial.unkept(), "format 128");
}

}  // namespace
}  // namespace tlw
