#!/usr/bin/env python3
"""Counts the virtual methods of the role headers (src/platform/*.h), callbacks included, per
class; names every method that carries a Windows function's name; counts the lines of src/
outside the desktops (src/platform/win32/, src/platform/x11/) that speak of Windows notions (message numbers, WPARAM/LPARAM,
atoms, window procedures, clipboard format numbers, keybd_event flags, the Run key).

It reports and never fails: the figures are for reading, not a gate.

Windows function names come from the mingw-w64 headers when they are installed
(/usr/share/mingw-w64/include), and from a short list of the usual suspects otherwise.
"""
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FALLBACK_WINDOWS_NAMES = {
    "GlobalAddAtom", "GlobalDeleteAtom", "SetWindowLongPtr", "CallWindowProc", "AttachThreadInput",
    "GetGUIThreadInfo", "GetCaretPos", "GetAsyncKeyState", "keybd_event", "SendInput", "MapVirtualKey",
    "OpenClipboard", "CloseClipboard", "EmptyClipboard", "EnumClipboardFormats", "GetClipboardData",
    "SetClipboardData", "RegisterClipboardFormat", "GetClipboardSequenceNumber", "GetClipboardOwner",
    "GetOpenClipboardWindow", "GetPrivateProfileInt", "GetPrivateProfileString",
    "WritePrivateProfileString", "GetForegroundWindow", "SetForegroundWindow", "GetFocus",
    "GetWindowRect", "GetCursorPos", "GetTickCount", "GetTickCount64", "SetTimer", "KillTimer",
    "RegisterHotKey", "UnregisterHotKey", "MessageBox", "TrackPopupMenu", "Shell_NotifyIcon",
    "GetWorkArea", "MonitorFromPoint", "GetMonitorInfo", "GetDpiForMonitor", "ShowWindow",
    "SetWindowPos", "IsWindowVisible", "IsWindow", "GetClassName", "GetWindowText", "SetWindowText",
    "GetWindowThreadProcessId", "GetCurrentThreadId", "PostQuitMessage", "DoEvents",
    "GetUserDefaultUILanguage", "MultiByteToWideChar", "RegOpenKeyEx", "RegQueryValueEx",
    "RegSetValueEx", "RegDeleteValue", "GetModuleFileName", "CreateMutex",
}

# The headers of the functions the program calls (COM interfaces elsewhere use plain words).
WINDOWS_HEADERS = [
    "winuser.h", "winbase.h", "wingdi.h", "shellapi.h", "processthreadsapi.h", "winreg.h", "imm.h",
    "libloaderapi.h", "synchapi.h", "sysinfoapi.h", "fileapi.h", "handleapi.h", "winnls.h",
    "stringapiset.h", "securitybaseapi.h", "winuser.h", "shellscalingapi.h", "commctrl.h", "oleacc.h",
]
# Visual Basic's names that the original design called as if they were the system's.
BASIC_NAMES = {"TwipsPerPixelX", "TwipsPerPixelY", "DoEvents"}

# Windows notions that belong in src/platform/win32/ only.
NOTIONS = re.compile(
    r"\bWM_[A-Z]+\b|\bWPARAM\b|\bLPARAM\b|\b[Aa]tom(s)?\b|[Ww]indow ?[Pp]rocedure|\bWndProc\b|"
    r"\bCF_[A-Z]+TEXT\b|\bCF_LOCALE\b|\bclipfmt::|\bkeyflag::|\bKEYEVENTF_[A-Z]+\b|\bkeybd_event\b|"
    r"\bHKEY_[A-Z_]+\b|\bIMC_[A-Z]+\b|\bIME_CMODE_[A-Z]+\b|\bHWND\b|\bMAPVK_[A-Z_]+\b")


def windows_names():
    names = set()
    headers = [h for h in (os.path.join("/usr/share/mingw-w64/include", n) for n in WINDOWS_HEADERS)
               if os.path.exists(h)]
    decl = re.compile(r"\bWINAPI\s+([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    for path in headers:
        try:
            with open(path, encoding="latin-1") as f:
                text = f.read()
        except OSError:
            continue
        for name in decl.findall(text):
            names.add(name)
            # The A/W pairs are one function to the reader.
            if len(name) > 1 and name[-1] in "AW" and name[-2].islower():
                names.add(name[:-1])
    if not names:
        names = set(FALLBACK_WINDOWS_NAMES)
    names |= BASIC_NAMES
    return {n.replace("_", "").lower(): n for n in names if len(n) > 3}, bool(headers)


CLASS = re.compile(r"^\s*(?:class|struct)\s+([A-Za-z_][A-Za-z0-9_]*)\b[^;]*$")
VIRTUAL = re.compile(r"^\s*virtual\s+(?!~)[^;{]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*\(")


def count_roles():
    per_class = {}
    methods = []
    for path in sorted(glob.glob(os.path.join(ROOT, "src/platform/*.h"))):
        current = None
        pending = None
        depth = 0
        class_depth = None
        with open(path, encoding="utf-8") as f:
            for line in f:
                code = line.split("//", 1)[0]
                m = CLASS.match(code)
                if m and current is None:
                    pending = m.group(1)
                if pending is not None and "{" in code:
                    current, pending = pending, None
                    class_depth = depth
                elif pending is not None and ";" in code:
                    pending = None
                v = VIRTUAL.match(code)
                if v and current is not None:
                    per_class.setdefault(current, 0)
                    per_class[current] += 1
                    methods.append((current, v.group(1), os.path.relpath(path, ROOT)))
                depth += code.count("{") - code.count("}")
                if current is not None and depth <= class_depth:
                    current = None
    return per_class, methods


def notion_lines():
    hits = []
    for path in sorted(glob.glob(os.path.join(ROOT, "src/**/*.*"), recursive=True)):
        rel = os.path.relpath(path, ROOT)
        # Each desktop speaks its own system's words (X11 has a WM_CLASS of its own).
        if rel.startswith(("src/platform/win32/", "src/platform/x11/")) or not rel.endswith((".h", ".cpp")):
            continue
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                if NOTIONS.search(line):
                    hits.append(f"{rel}:{number}: {line.strip()}")
    return hits


def main():
    verbose = "-v" in sys.argv
    names, from_headers = windows_names()
    per_class, methods = count_roles()
    print("Virtual methods in src/platform/*.h, callbacks included:")
    for cls, n in sorted(per_class.items(), key=lambda kv: -kv[1]):
        print(f"  {cls:24} {n}")
    print(f"  {'total':24} {sum(per_class.values())}")
    named = [(c, m) for c, m, _ in methods if m.lower() in names]
    source = "mingw-w64 headers" if from_headers else "the built-in list"
    print(f"Methods named after a Windows function ({source}): {len(named)}")
    for cls, m in named:
        print(f"  {cls}::{m} ({names[m.lower()]})")
    hits = notion_lines()
    print(f"Lines of src/ outside the desktops with Windows notions: {len(hits)}")
    for h in hits if verbose else hits[:0]:
        print("  " + h)
    if hits and not verbose:
        print("  (-v lists them)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
