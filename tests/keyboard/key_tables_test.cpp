#include "keyboard/key_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace tlw {
namespace {

// up is the spell with Shift released, down the one with Shift held. An empty string means that
// the key gives nothing in that state, as 46 does without Shift.
struct Row {
  int vk;
  std::u16string up;
  std::u16string down;
};

// The whole Japanese-layout table; every slot not listed must stay empty.
const std::vector<Row>& expectedRows() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid.
  static const std::vector<Row> rows = [] {
    std::vector<Row> r = {
        {8, u"backspace", u"backspace"}, {9, u"tab", u"btab"},         {13, u"return", u"return"},
        {27, u"Esc", u"Esc"},            {32, u" ", u"ShiftSpace"},    {33, u"pageup", u"pageup"},
        {35, u"end", u"end"},            {36, u"home", u"home"},
        {34, u"pagedown", u"pagedown"},  {37, u"←", u"←"},             {38, u"↑", u"↑"},
        {39, u"→", u"→"},                {40, u"↓", u"↓"},             {45, u"insert", u"Shiftinsert"},
        {46, u"", u"Shiftdelete"},       {48, u"0", u""},              {49, u"1", u"!"},
        {50, u"2", u"\""},               {51, u"3", u"#"},             {52, u"4", u"$"},
        {53, u"5", u"%"},                {54, u"6", u"&"},             {55, u"7", u"'"},
        {56, u"8", u"("},                {57, u"9", u")"},             {96, u"0", u"insert"},
        {97, u"1", u"end"},              {98, u"2", u"↓"},             {99, u"3", u"pagedown"},
        {100, u"4", u"←"},               {101, u"5", u""},             {102, u"6", u"→"},
        {103, u"7", u"home"},            {104, u"8", u"↑"},            {105, u"9", u"pageup"},
        {186, u":", u"*"},               {187, u";", u"+"},            {188, u",", u"<"},
        {189, u"-", u"="},               {190, u".", u">"},            {191, u"/", u"?"},
        {192, u"@", u"`"},               {219, u"[", u"{"},            {220, u"\\", u"|"},
        {221, u"]", u"}"},               {222, u"^", u"~"},            {226, u"\\", u"_"},
        {243, u"kanaS", u""},            {244, u"kanaE", u""},
    };
    // Letter codes equal the ASCII capitals: i = 0 gives 65 with a and A, i = 25 gives 90 with z
    // and Z.
    for (int i = 0; i < 26; ++i) {
      r.push_back({65 + i, std::u16string(1, static_cast<char16_t>(u'a' + i)),
                   std::u16string(1, static_cast<char16_t>(u'A' + i))});
    }
    return r;
  }();
  return rows;
}

TEST(KeyTables, EverySlotMatchesTheJapaneseLayout) {
  KeyTables t;
  std::map<int, std::pair<std::u16string, std::u16string>> want;
  // Keyed by code, so if a code were listed twice the later row would replace the earlier one.
  for (const auto& row : expectedRows()) want[row.vk] = {row.up, row.down};
  for (int vk = 0; vk < 256; ++vk) {
    auto it = want.find(vk);
    std::u16string up = it == want.end() ? u"" : it->second.first;
    std::u16string down = it == want.end() ? u"" : it->second.second;
    EXPECT_EQ(t.spell(vk, 0), up) << "vk " << vk << " shift up";
    EXPECT_EQ(t.spell(vk, 1), down) << "vk " << vk << " shift down";
  }
}

TEST(KeyTables, CalledOutSpells) {
  KeyTables t;
  struct Case {
    int vk, shift;
    std::u16string spell;
  };
  // Slots that are easily mixed up: 220 and 226 both give a backslash without Shift, but with it
  // 226 gives an underscore.
  const Case cases[] = {
      {48, 1, u""},          {101, 1, u""},  {46, 0, u""},   {243, 1, u""},    {244, 1, u""},
      {50, 1, u"\""},        {55, 1, u"'"},  {220, 0, u"\\"}, {226, 0, u"\\"}, {33, 0, u"pageup"},
      {33, 1, u"pageup"},    {34, 0, u"pagedown"}, {34, 1, u"pagedown"}, {188, 1, u"<"}, {190, 1, u">"},
      {191, 0, u"/"},        {32, 0, u" "},  {9, 1, u"btab"}, {226, 1, u"_"},  {189, 1, u"="},
  };
  for (const auto& c : cases) EXPECT_EQ(t.spell(c.vk, c.shift), c.spell) << c.vk << "/" << c.shift;
}

TEST(KeyTables, SettingTheRelationAgainClearsEverySlotFirst) {
  KeyTables t;
  // Two calls on a table that is already filled: if spells were added to the old slots instead of
  // replacing them, 65 would hold more than a single a.
  t.setKeyRelation();
  t.setKeyRelation();
  EXPECT_EQ(t.spell(65, 0), u"a");
  EXPECT_EQ(t.spell(0, 0), u"");
  EXPECT_EQ(t.spell(255, 1), u"");
}

TEST(KeyTables, WatchedKeysInPollOrder) {
  // Home and End (35, 36) are watched as well: they end a completion when they move the caret.
  std::vector<int> want = {16, 17, 18, 8, 9, 13, 27, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 46};
  for (int vk = 48; vk <= 57; ++vk) want.push_back(vk);
  for (int vk = 65; vk <= 90; ++vk) want.push_back(vk);
  for (int vk = 96; vk <= 105; ++vk) want.push_back(vk);
  for (int vk = 186; vk <= 192; ++vk) want.push_back(vk);
  // 223 has a character on other layouts (French: "!", British: "`").
  for (int vk = 219; vk <= 223; ++vk) want.push_back(vk);
  for (int vk : {226, 243, 244}) want.push_back(vk);
  ASSERT_EQ(want.size(), 79u);
  KeyTables t;
  std::vector<int> got(t.codes().begin(), t.codes().end());
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace tlw
