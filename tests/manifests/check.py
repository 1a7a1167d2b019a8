#!/usr/bin/python3
"""Checks the package manifests that tools/release.sh wrote against the schemas the package
managers publish (copies in tests/manifests/schemas/, see NOTICE), and against the release:
the hashes are the zip's, the paths they name are in the zip, the version is VERSION.

  check.py [OUT_DIR]    (default: out/ of the tree)

Needs Debian's python3-jsonschema, python3-rfc3987 (URI formats) and python3-yaml.
"""
import copy
import hashlib
import json
import os
import sys
import zipfile

import jsonschema
import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

passed = 0
failed = 0


def check(what, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print("PASS: " + what)
    else:
        failed += 1
        print("FAIL: " + what + (": " + detail if detail else ""))


def schema(*parts):
    with open(os.path.join(HERE, "schemas", *parts), encoding="utf-8") as f:
        return json.load(f)


def errors(doc, sch):
    v = jsonschema.Draft7Validator(sch, format_checker=jsonschema.draft7_format_checker)
    return ["%s: %s" % ("/".join(map(str, e.absolute_path)) or "(top)", e.message) for e in v.iter_errors(doc)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "out")
    with open(os.path.join(ROOT, "VERSION"), encoding="utf-8") as f:
        version = f.readline().strip()
    name = "tagloomweaver-" + version
    zip_path = os.path.join(out, name + ".zip")
    sums = zip_path + ".sha256"

    # The formats the schemas use are really checked, not skipped for want of a checker.
    fc = jsonschema.draft7_format_checker
    for fmt in ("uri", "date", "regex"):
        check("the validator checks the %s format" % fmt, fmt in fc.checkers)

    with open(zip_path, "rb") as f:
        zip_sha = hashlib.sha256(f.read()).hexdigest()
    with open(sums, encoding="utf-8") as f:
        line = f.read()
    check("%s.sha256 is one line '<hash>  %s.zip'" % (name, name), line == "%s  %s.zip\n" % (zip_sha, name), repr(line))
    with zipfile.ZipFile(zip_path) as z:
        entries = set(z.namelist())

    # ---- winget: the three files of one version
    wdir = os.path.join(out, "manifests", "winget", version)
    pid = "Tagloomweaver.Tagloomweaver"
    files = {"version": pid + ".yaml", "installer": pid + ".installer.yaml", "defaultLocale": pid + ".locale.en-US.yaml"}
    docs = {}
    for kind, fname in files.items():
        path = os.path.join(wdir, fname)
        if not os.path.exists(path):
            check("winget %s manifest %s exists" % (kind, fname), False)
            continue
        with open(path, encoding="utf-8") as f:
            doc = yaml.safe_load(f)
        docs[kind] = doc
        errs = errors(doc, schema("winget", "manifest.%s.1.10.0.json" % kind))
        check("winget %s manifest is valid against the 1.10.0 schema" % kind, not errs, "; ".join(errs))
        check("winget %s manifest: ManifestType %s, identifier %s, version %s" % (kind, kind, pid, version),
              doc.get("ManifestType") == kind and doc.get("PackageIdentifier") == pid
              and doc.get("PackageVersion") == version and doc.get("ManifestVersion") == "1.10.0")
    if len(docs) == 3:
        inst = docs["installer"]
        installers = inst.get("Installers") or []
        check("winget: one x64 installer whose hash is the zip's",
              len(installers) == 1 and installers[0].get("Architecture") == "x64"
              and installers[0].get("InstallerSha256", "").lower() == zip_sha, str(installers))
        check("winget: its URL ends in the zip's name", installers and installers[0].get("InstallerUrl", "").endswith("/" + name + ".zip"))
        nested = inst.get("NestedInstallerFiles") or []
        check("winget: a zip holding a portable exe",
              inst.get("InstallerType") == "zip" and inst.get("NestedInstallerType") == "portable")
        check("winget: the nested exe is in the zip, with the command tagloomweaver",
              len(nested) == 1 and nested[0].get("RelativeFilePath", "").replace("\\", "/") in entries
              and nested[0].get("PortableCommandAlias") == "tagloomweaver", str(nested))
        check("winget: the exe's folder goes on PATH (its data files are found beside it)",
              inst.get("ArchiveBinariesDependOnPath") is True)
        loc = docs["defaultLocale"]
        check("winget: publisher, name and licence", loc.get("Publisher") == "Tagloomweaver developers"
              and loc.get("PackageName") == "Tagloomweaver" and loc.get("License") == "MIT")
        check("winget: the version manifest names the default locale file's locale",
              docs["version"].get("DefaultLocale") == loc.get("PackageLocale"))

        # The schema check is not a formality: a manifest with a broken hash or without a
        # required field is refused.
        bad = copy.deepcopy(inst)
        bad["Installers"][0]["InstallerSha256"] = zip_sha[:-1]
        check("winget schema refuses a hash one digit short", bool(errors(bad, schema("winget", "manifest.installer.1.10.0.json"))))
        bad = copy.deepcopy(loc)
        del bad["Publisher"]
        check("winget schema refuses a locale manifest without Publisher", bool(errors(bad, schema("winget", "manifest.defaultLocale.1.10.0.json"))))

    # ---- Scoop
    spath = os.path.join(out, "manifests", "scoop", "tagloomweaver.json")
    with open(spath, encoding="utf-8") as f:
        scoop = json.load(f)
    sch = schema("scoop", "schema.json")
    errs = errors(scoop, sch)
    check("Scoop manifest is valid against Scoop's schema", not errs, "; ".join(errs))
    arch = scoop.get("architecture", {}).get("64bit", {})
    check("Scoop: version is VERSION", scoop.get("version") == version)
    check("Scoop: the 64-bit zip's hash is the zip's", arch.get("hash", "").lower() == zip_sha, str(arch))
    check("Scoop: its URL ends in the zip's name", arch.get("url", "").endswith("/" + name + ".zip"))
    folder = scoop.get("extract_dir", "")
    check("Scoop: extract_dir is the zip's one folder", folder + "/" in entries)
    check("Scoop: bin is the exe in that folder", folder + "/" + str(scoop.get("bin")) in entries)
    sc = scoop.get("shortcuts") or [[]]
    check("Scoop: a shortcut to the exe named Tagloomweaver",
          len(sc) == 1 and sc[0][:2] == ["tagloomweaver.exe", "Tagloomweaver"], str(sc))
    check("Scoop: the settings file is persisted", scoop.get("persist") == "tagloomweaver.ini")
    bad = copy.deepcopy(scoop)
    bad["unknown_field"] = 1
    check("Scoop schema refuses an unknown field", bool(errors(bad, sch)))
    bad = copy.deepcopy(scoop)
    del bad["license"]
    check("Scoop schema refuses a manifest without a licence", bool(errors(bad, sch)))

    print("manifests: %d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
