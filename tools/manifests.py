#!/usr/bin/env python3
"""Writes the package manifests of one release: the winget manifest set (version, installer and
default-locale files) and the Scoop manifest. tools/release.sh calls it with the zip's SHA-256;
the output depends only on its arguments and the files of the tree (no clock, no machine).

  manifests.py --version 0.1.0 --zip-name tagloomweaver-0.1.0.zip --sha256 HEX --date EPOCH \
      [--base-url URL] --out DIR
"""
import argparse
import datetime
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PACKAGE_ID = "Tagloomweaver.Tagloomweaver"
PUBLISHER = "Tagloomweaver developers"
NAME = "Tagloomweaver"
COMMAND = "tagloomweaver"
EXE = "tagloomweaver.exe"
SETTINGS = "tagloomweaver.ini"
LICENSE = "MIT"
WINGET_MANIFEST_VERSION = "1.10.0"
# Nothing is published yet: a base URL that cannot resolve until the publisher sets the real one.
PLACEHOLDER_BASE = "https://example.invalid/tagloomweaver"
SHORT = "HTML/CSS tag completion at the caret of any text editor"
DESCRIPTION = (
    "Tagloomweaver sits in the notification area and follows the keys typed in the focused "
    "application. After a '<' it opens a list of element names at that application's caret, "
    "inside a start tag it offers the attributes, and on a hotkey the CSS properties and values. "
    "It closes tags, inserts line-break tags and wraps a selection in tags. Its texts are "
    "Japanese and it assumes a Japanese 106/109-key keyboard."
)
TAGS = ["html", "css", "completion", "editor", "japanese"]


def release_notes(version):
    """The hand-edited section of docs/release-notes.md for this version, or None."""
    path = os.path.join(ROOT, "docs", "release-notes.md")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"^## " + re.escape(version) + r"\b[^\n]*\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if not m:
        return None
    notes = m.group(1).strip()
    return notes or None


def yaml_str(s):
    # Single-quoted scalars: no escapes but '' for a quote, and nothing read as a number or a bool.
    return "'" + s.replace("'", "''") + "'"


def yaml_block(key, text, indent=""):
    lines = [indent + key + ": |-"]
    lines += [(indent + "  " + line) if line else "" for line in text.split("\n")]
    return lines


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--version", required=True)
    ap.add_argument("--zip-name", required=True)
    ap.add_argument("--sha256", required=True)
    ap.add_argument("--date", required=True, type=int, help="the release time, seconds since 1970 (UTC)")
    ap.add_argument("--base-url", default="")
    ap.add_argument("--out", required=True)
    a = ap.parse_args()

    if not re.fullmatch(r"[0-9a-fA-F]{64}", a.sha256):
        sys.exit("manifests: --sha256 is not a SHA-256: " + a.sha256)
    base = (a.base_url or PLACEHOLDER_BASE).rstrip("/")
    if not a.base_url:
        print("manifests: TLW_RELEASE_BASE_URL is not set; the manifests point at the placeholder " + base,
              file=sys.stderr)
    url = "%s/releases/download/v%s/%s" % (base, a.version, a.zip_name)
    folder = a.zip_name[:-4] if a.zip_name.endswith(".zip") else a.zip_name
    date = datetime.datetime.fromtimestamp(a.date, datetime.timezone.utc).strftime("%Y-%m-%d")
    notes = release_notes(a.version)
    header = "# Written by tools/release.sh from VERSION and the zip's checksum; do not edit.\n"
    schema = "# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json\n"

    wdir = os.path.join(a.out, "winget", a.version)
    common = ["PackageIdentifier: " + PACKAGE_ID, "PackageVersion: " + yaml_str(a.version)]
    write(os.path.join(wdir, PACKAGE_ID + ".yaml"), header + schema % ("version", WINGET_MANIFEST_VERSION) + "\n".join(
        common + [
            "DefaultLocale: en-US",
            "ManifestType: version",
            "ManifestVersion: " + WINGET_MANIFEST_VERSION,
        ]) + "\n")
    write(os.path.join(wdir, PACKAGE_ID + ".installer.yaml"), header + schema % ("installer", WINGET_MANIFEST_VERSION) + "\n".join(
        common + [
            "MinimumOSVersion: 10.0.0.0",
            "InstallerType: zip",
            "NestedInstallerType: portable",
            "NestedInstallerFiles:",
            "- RelativeFilePath: " + yaml_str(folder + "\\" + EXE),
            "  PortableCommandAlias: " + COMMAND,
            # The exe finds its data files and keeps its settings beside itself, by its own path:
            # the folder goes on PATH rather than a link to the exe elsewhere.
            "ArchiveBinariesDependOnPath: true",
            "ReleaseDate: " + yaml_str(date),
            "Installers:",
            "- Architecture: x64",
            "  InstallerUrl: " + url,
            "  InstallerSha256: " + a.sha256.upper(),
            "ManifestType: installer",
            "ManifestVersion: " + WINGET_MANIFEST_VERSION,
        ]) + "\n")
    locale = common + [
        "PackageLocale: en-US",
        "Publisher: " + yaml_str(PUBLISHER),
        "PublisherUrl: " + base,
        "PackageName: " + NAME,
        "PackageUrl: " + base,
        "License: " + LICENSE,
        "Copyright: " + yaml_str("Copyright (c) " + PUBLISHER),
        "ShortDescription: " + yaml_str(SHORT),
        "Description: " + yaml_str(DESCRIPTION),
        "Moniker: " + COMMAND,
        "Tags:",
    ] + ["- " + t for t in TAGS]
    if notes:
        locale += yaml_block("ReleaseNotes", notes)
    locale += ["ManifestType: defaultLocale", "ManifestVersion: " + WINGET_MANIFEST_VERSION]
    write(os.path.join(wdir, PACKAGE_ID + ".locale.en-US.yaml"),
          header + schema % ("defaultLocale", WINGET_MANIFEST_VERSION) + "\n".join(locale) + "\n")

    scoop = {
        "version": a.version,
        "description": SHORT,
        "homepage": base,
        "license": LICENSE,
        "notes": "The settings file %s is kept across updates (Scoop's persist folder)." % SETTINGS,
        "architecture": {"64bit": {"url": url, "hash": a.sha256.lower()}},
        "extract_dir": folder,
        "bin": EXE,
        "shortcuts": [[EXE, NAME]],
        "persist": SETTINGS,
    }
    write(os.path.join(a.out, "scoop", COMMAND + ".json"), json.dumps(scoop, indent=4, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
