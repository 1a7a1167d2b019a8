// The list's and the description box's places and sizes, pixel for pixel, at 100 %, 125 % and
// 150 %: the whole desktop at one scale, and a second monitor at another scale than the primary
// (where sizes fall on half pixels); and the list size stored after the user resized it.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace tlw::sim {
namespace {

// The primary with a task bar along its bottom, and a taller monitor to its right.
const std::vector<MonitorInfo> kMonitors = {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}},
                                            {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}}};

std::string show(const Rect& r) {
  char s[64];
  std::snprintf(s, sizeof s, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  return s;
}

struct Where {
  const char* what;
  Rect editor;          // the caret stands a little inside its top-left corner
  bool pointer = false;  // "マウスカーソル位置", the pointer at cursor
  Point cursor{};
};

const Where kPlaces[] = {
    {"middle", {100, 100, 900, 700}},
    {"right edge", {1150, 200, 1700, 600}},
    {"bottom-right corner", {1150, 900, 1700, 1300}},
    {"above the task bar", {300, 770, 900, 1300}},
    {"second monitor, left edge", {1281, 300, 1900, 700}},
    {"second monitor, right edge", {3100, 300, 3600, 700}},
    {"second monitor, bottom-right corner", {3100, 960, 3600, 1300}},
    {"pointer, bottom-right corner", {100, 100, 900, 700}, true, {1279, 1023}},
    {"pointer, second monitor", {100, 100, 900, 700}, true, {2500, 1070}},
};

// The list opened with "<" at a place: the list window, its list box, the description box, and
// the row that one Page Down selects.
std::string placesAt(std::uint32_t primaryDpi, std::uint32_t secondDpi, const Where& w, const std::string& ini) {
  ScenarioOptions o;
  o.ini = ini;
  o.start = false;
  Scenario s(o);
  s.desktop.setTwipsPerPixel(1440.0 / primaryDpi, 1440.0 / primaryDpi);
  s.desktop.setMonitors(kMonitors);
  s.desktop.setMonitorDpis({primaryDpi, secondDpi});
  s.start();
  s.editor().setRect(w.editor);
  if (w.pointer) {
    s.chooseTrayMenu(u"マウスカーソル位置");
    s.desktop.setCursorPos(w.cursor);
  }
  s.type(u"<");
  if (!s.listVisible() || !s.popupVisible()) return "not shown";
  std::string out = "list " + show(s.desktop.programWindowRect(SimDesktop::kMainWindow));
  const Rect box = s.desktop.listBoxRect();
  out += " box " + std::to_string(box.width()) + "x" + std::to_string(box.height());
  out += " popup " + show(s.desktop.programWindowRect(SimDesktop::kPopupWindow));
  s.press(vk::Next);
  out += " page " + std::to_string(s.listSelection());
  out += " popup " + show(s.desktop.programWindowRect(SimDesktop::kPopupWindow));
  return out;
}

TEST(WindowPlacesApp, TheWholeDesktopAtOneScale) {
  struct Case {
    std::uint32_t dpi;
    const char* places[std::size(kPlaces)];
  };
  const Case cases[] = {
      {96,
       {
           "list 120,173,267,331 box 142x158 popup 267,173,428,195 page 10 popup 267,173,386,210",
           "list 1133,273,1280,431 box 142x158 popup 1119,431,1280,453 page 10 popup 1133,431,1252,468",
           "list 1133,795,1280,953 box 142x158 popup 1119,773,1280,795 page 10 popup 1133,758,1252,795",
           "list 320,665,467,823 box 142x158 popup 467,665,628,687 page 10 popup 467,665,586,702",
           "list 1301,373,1448,531 box 142x158 popup 1448,373,1609,395 page 10 popup 1448,373,1567,410",
           "list 3053,373,3200,531 box 142x158 popup 3039,531,3200,553 page 10 popup 3053,531,3172,568",
           "list 3053,855,3200,1013 box 142x158 popup 3039,833,3200,855 page 10 popup 3053,818,3172,855",
           "list 1133,826,1280,984 box 142x158 popup 1119,804,1280,826 page 10 popup 1133,789,1252,826",
           "list 2445,882,2592,1040 box 142x158 popup 2592,882,2753,904 page 10 popup 2592,882,2711,919",
       }},
      {120,
       {
           "list 120,173,267,331 box 141x158 popup 267,173,429,196 page 10 popup 267,173,387,211",
           "list 1133,273,1280,431 box 141x158 popup 1118,431,1280,454 page 10 popup 1133,431,1253,469",
           "list 1133,790,1280,948 box 141x158 popup 1118,767,1280,790 page 10 popup 1133,752,1253,790",
           "list 320,660,467,818 box 141x158 popup 467,660,629,683 page 10 popup 467,660,587,698",
           "list 1301,373,1448,531 box 141x158 popup 1448,373,1610,396 page 10 popup 1448,373,1568,411",
           "list 3053,373,3200,531 box 141x158 popup 3038,531,3200,554 page 10 popup 3053,531,3173,569",
           "list 3053,850,3200,1008 box 141x158 popup 3038,827,3200,850 page 10 popup 3053,812,3173,850",
           "list 1133,826,1280,984 box 141x158 popup 1118,803,1280,826 page 10 popup 1133,788,1253,826",
           "list 2445,882,2592,1040 box 141x158 popup 2592,882,2754,905 page 10 popup 2592,882,2712,920",
       }},
      {144,
       {
           "list 120,173,267,331 box 140x158 popup 267,173,431,198 page 8 popup 267,173,354,198",
           "list 1133,273,1280,431 box 140x158 popup 1116,431,1280,456 page 8 popup 1133,431,1220,456",
           "list 1133,785,1280,943 box 140x158 popup 1116,760,1280,785 page 8 popup 1133,760,1220,785",
           "list 320,655,467,813 box 140x158 popup 467,655,631,680 page 8 popup 467,655,554,680",
           "list 1301,373,1448,531 box 140x158 popup 1448,373,1612,398 page 8 popup 1448,373,1535,398",
           "list 3053,373,3200,531 box 140x158 popup 3036,531,3200,556 page 8 popup 3053,531,3140,556",
           "list 3053,845,3200,1003 box 140x158 popup 3036,820,3200,845 page 8 popup 3053,820,3140,845",
           "list 1133,826,1280,984 box 140x158 popup 1116,801,1280,826 page 8 popup 1133,801,1220,826",
           "list 2445,882,2592,1040 box 140x158 popup 2592,882,2756,907 page 8 popup 2592,882,2679,907",
       }},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
      const std::string got = placesAt(c.dpi, c.dpi, kPlaces[i], "");
      EXPECT_EQ(got, c.places[i]) << c.dpi << " dpi, " << kPlaces[i].what;
    }
  }
}

// A second monitor at another scale than the primary, whose scale the settings' pixels are of: the
// list keeps its size in inches there, and an odd size falls on half pixels.
TEST(WindowPlacesApp, ASecondMonitorAtAnotherScale) {
  struct Case {
    std::uint32_t primaryDpi, secondDpi;
    const char* places[std::size(kPlaces)];
  };
  const Case cases[] = {
      {96, 120,
       {
           "list 120,173,267,330 box 142x157 popup 267,173,428,195 page 10 popup 267,173,386,210",
           "list 1133,273,1280,430 box 142x157 popup 1119,430,1280,452 page 10 popup 1133,430,1252,467",
           "list 1133,796,1280,953 box 142x157 popup 1119,774,1280,796 page 10 popup 1133,759,1252,796",
           "list 320,666,467,823 box 142x157 popup 467,666,628,688 page 10 popup 467,666,586,703",
           "list 1301,373,1485,569 box 178x196 popup 1485,373,1686,400 page 10 popup 1485,373,1633,419",
           "list 3016,373,3200,569 box 178x196 popup 2999,569,3200,596 page 10 popup 3016,569,3164,615",
           "list 3016,812,3200,1008 box 178x196 popup 2999,784,3200,811 page 10 popup 3016,765,3164,811",
           "list 1133,827,1280,984 box 142x157 popup 1119,805,1280,827 page 10 popup 1133,790,1252,827",
           "list 2445,844,2629,1040 box 178x196 popup 2629,844,2830,871 page 10 popup 2629,844,2777,890",
       }},
      {96, 144,
       {
           "list 120,173,267,330 box 142x157 popup 267,173,428,195 page 10 popup 267,173,386,210",
           "list 1133,273,1280,430 box 142x157 popup 1119,430,1280,452 page 10 popup 1133,430,1252,467",
           "list 1133,796,1280,953 box 142x157 popup 1119,774,1280,796 page 10 popup 1133,759,1252,796",
           "list 320,666,467,823 box 142x157 popup 467,666,628,688 page 10 popup 467,666,586,703",
           "list 1301,373,1522,609 box 214x236 popup 1522,373,1763,406 page 10 popup 1522,373,1700,428",
           "list 2980,373,3201,609 box 214x236 popup 2959,609,3200,642 page 10 popup 2980,609,3158,664",
           "list 2980,768,3201,1004 box 214x236 popup 2959,735,3200,768 page 10 popup 2980,713,3158,768",
           "list 1133,827,1280,984 box 142x157 popup 1119,805,1280,827 page 10 popup 1133,790,1252,827",
           "list 2445,805,2666,1041 box 214x236 popup 2666,805,2907,838 page 10 popup 2666,805,2844,860",
       }},
      {144, 96,
       {
           "list 120,173,267,330 box 140x157 popup 267,173,431,198 page 8 popup 267,173,354,198",
           "list 1133,273,1280,430 box 140x157 popup 1116,430,1280,455 page 8 popup 1133,430,1220,455",
           "list 1133,786,1280,943 box 140x157 popup 1116,761,1280,786 page 8 popup 1133,761,1220,786",
           "list 320,656,467,813 box 140x157 popup 467,656,631,681 page 8 popup 467,656,554,681",
           "list 1301,373,1399,478 box 93x105 popup 1399,373,1509,390 page 8 popup 1399,373,1457,390",
           "list 3102,373,3200,478 box 93x105 popup 3090,478,3200,495 page 8 popup 3102,478,3160,495",
           "list 3102,908,3200,1013 box 93x105 popup 3090,892,3200,909 page 8 popup 3102,892,3160,909",
           "list 1133,827,1280,984 box 140x157 popup 1116,802,1280,827 page 8 popup 1133,802,1220,827",
           "list 2445,935,2543,1040 box 93x105 popup 2543,935,2653,952 page 8 popup 2543,935,2601,952",
       }},
      {120, 144,
       {
           "list 120,173,267,330 box 141x157 popup 267,173,429,196 page 10 popup 267,173,387,211",
           "list 1133,273,1280,430 box 141x157 popup 1118,430,1280,453 page 10 popup 1133,430,1253,468",
           "list 1133,791,1280,948 box 141x157 popup 1118,768,1280,791 page 10 popup 1133,753,1253,791",
           "list 320,661,467,818 box 141x157 popup 467,661,629,684 page 10 popup 467,661,587,699",
           "list 1301,373,1477,561 box 169x188 popup 1477,373,1672,401 page 10 popup 1477,373,1621,419",
           "list 3024,373,3200,561 box 169x188 popup 3005,561,3200,589 page 10 popup 3024,561,3168,607",
           "list 3024,815,3200,1003 box 169x188 popup 3005,787,3200,815 page 10 popup 3024,769,3168,815",
           "list 1133,827,1280,984 box 141x157 popup 1118,804,1280,827 page 10 popup 1133,789,1253,827",
           "list 2445,852,2621,1040 box 169x188 popup 2621,852,2816,880 page 10 popup 2621,852,2765,898",
       }},
  };
  // At 150 % beside 100 % the list is 220.5 px wide, rounded to 221: against the work area's right
  // or bottom edge its far side is one pixel outside it (3201, 1041), as the windows have always been.
  const std::string ini = "[Tagloomweaver]\r\nListWidth=147\r\nListHeight=157\r\n";
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
      const std::string got = placesAt(c.primaryDpi, c.secondDpi, kPlaces[i], ini);
      EXPECT_EQ(got, c.places[i]) << c.primaryDpi << "/" << c.secondDpi << " dpi, " << kPlaces[i].what;
    }
  }
}

// The user resizes the list on a monitor; the settings keep pixels of the primary's scale.
TEST(WindowPlacesApp, TheResizedSizeIsStoredInThePrimarysPixels) {
  struct Case {
    std::uint32_t primaryDpi, secondDpi;
    Rect editor;  // where the list is when the user resizes it
    Size resized;
    const char* stored;  // ListWidth and ListHeight after the restart
  };
  const Case cases[] = {
      {96, 96, {100, 100, 900, 700}, {251, 101}, "box 246x101 page 8 stored 251x101"},
      {120, 120, {100, 100, 900, 700}, {251, 101}, "box 245x101 page 6 stored 251x101"},
      {144, 144, {100, 100, 900, 700}, {251, 101}, "box 244x101 page 5 stored 251x101"},
      {96, 144, {1400, 100, 2400, 900}, {251, 101}, "box 244x101 page 5 stored 167x67"},
      {96, 120, {1400, 100, 2400, 900}, {251, 101}, "box 245x101 page 6 stored 201x81"},
      {144, 96, {1400, 100, 2400, 900}, {147, 157}, "box 142x157 page 10 stored 220x236"},
      {120, 144, {1400, 100, 2400, 900}, {251, 101}, "box 244x101 page 5 stored 209x84"},
  };
  for (const Case& c : cases) {
    ScenarioOptions o;
    o.start = false;
    Scenario s(o);
    s.desktop.setTwipsPerPixel(1440.0 / c.primaryDpi, 1440.0 / c.primaryDpi);
    s.desktop.setMonitors(kMonitors);
    s.desktop.setMonitorDpis({c.primaryDpi, c.secondDpi});
    s.start();
    s.editor().setRect(c.editor);
    s.type(u"<");
    ASSERT_TRUE(s.listVisible());
    s.desktop.userResizesList(c.resized.width, c.resized.height);
    const Rect box = s.desktop.listBoxRect();
    s.press(vk::Next);
    const int page = s.listSelection();
    s.press(vk::Escape);
    s.restart();
    const std::string ini = s.folder.read("tagloomweaver.ini");
    const auto value = [&](const std::string& key) {
      const std::size_t at = ini.find(key + "=");
      return at == std::string::npos ? std::string("none") : ini.substr(at + key.size() + 1, ini.find('\r', at) - at - key.size() - 1);
    };
    const std::string got = "box " + std::to_string(box.width()) + "x" + std::to_string(box.height()) + " page " +
                            std::to_string(page) + " stored " +
                            value("ListWidth") + "x" + value("ListHeight");
    EXPECT_EQ(got, c.stored) << c.primaryDpi << "/" << c.secondDpi;
  }
}

}  // namespace
}  // namespace tlw::sim
