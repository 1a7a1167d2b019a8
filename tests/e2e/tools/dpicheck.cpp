// dpicheck.exe: the program's own windows on the real desktop at 100 %, 150 % and 200 %, as when
// the caret is on a monitor at that scale: the desktop is switched to each DPI, the list is given
// its default size (147 x 158 px at 100 %, kept in inches) and twenty rows, the popup a description.
// Prints one line per DPI:
//   "dpi=D list=W,H box=W,H row=R rows=N label=W,H"
// (the list window, its list box, a row's height, the whole rows shown, the popup label's size).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/win32_desktop.h"
#include "ui/layout.h"

namespace {

void out(const std::string& s) {
  std::string line = s + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

int wmain() {
  tlw::win32::Win32Desktop desktop(GetModuleHandleW(nullptr), L"");
  if (!desktop.ready()) {
    out("no windows");
    return 1;
  }
  std::vector<std::u16string> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(u"row " + std::u16string(1, static_cast<char16_t>(u'a' + i)));
  desktop.setListRows(rows);
  const tlw::SizeAtDpi list{147, 158, tlw::Dpi{96, 96}};
  for (std::uint32_t dpi : {96u, 144u, 192u}) {
    desktop.useDpi(dpi);
    const tlw::Dpi at = desktop.windowDpi(0);
    const tlw::LayoutRect place{0, 0, list.widthAt(at), list.heightAt(at)};
    desktop.moveProgramWindow(desktop.mainWindow(), tlw::windowRect(place));
    // The list box is 70 twips narrower than the window.
    desktop.resizeListBox(tlw::Rect{0, 0, tlw::wholePixels(place.width - tlw::twipsAt(70, at.x)),
                                    tlw::wholePixels(place.height)});
    RECT window{}, box{};
    GetWindowRect(tlw::win32::Win32Desktop::hwndOf(desktop.mainWindow()), &window);
    GetWindowRect(desktop.listBoxHandle(), &box);
    const int row = static_cast<int>(SendMessageW(desktop.listBoxHandle(), LB_GETITEMHEIGHT, 0, 0));
    const tlw::Size label = desktop.setPopupLabel(u"段落を表す要素 paragraph");
    char line[160];
    std::snprintf(line, sizeof line, "dpi=%u list=%ld,%ld box=%ld,%ld row=%d rows=%ld label=%d,%d", dpi,
                  window.right - window.left, window.bottom - window.top, box.right - box.left, box.bottom - box.top,
                  row, row > 0 ? (box.bottom - box.top) / row : 0L, label.width, label.height);
    out(line);
  }
  return 0;
}
