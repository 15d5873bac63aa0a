# Reads the shipped 32-bit KestrovRepair.exe back with pefile: what a Windows 7 or 10 user needs, and nothing else.
"""Usage: check_release.py BUILD_DIR SOURCE_DIR VERSION [COMMIT]

Checks BUILD_DIR/KestrovRepair.exe (the win32 preset's output): machine i386,
GUI subsystem whose version Windows 7 accepts, ASLR and DEP with the
relocations ASLR needs, imports from system DLLs only and none from oleaut32
(loaded for the support page alone), no ANSI function
and no IsUserAnAdmin import (check_manifest.py), exactly the resources the tool needs (the
manifest, DEFAULT_ICON first, the picture, the version information of VERSION
as the Properties sheet shows it, the commit it was built from, COMMIT when
given, and its support address), and the size budget. Prints the size; exits 1
with one line per fault.
"""
import os
import re
import sys

import pefile

import check_manifest

SIZE_BUDGET = 150 * 1024
WINDOWS_7 = (6, 1)
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll", "msvcrt.dll", "advapi32.dll"}
# Loaded by the tool for the opening of the support page alone, so that the idle tool holds none of it.
LOADED_WHEN_USED = {"oleaut32.dll"}
RT_ICON, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 10, 14, 16, 24
LANG_ZH_CN, CODE_PAGE_936 = 0x0804, 936
VOS_NT_WINDOWS32, VFT_APP = 0x40004, 1
PRODUCT = "win7/10 Kestrov修复器"
# The communities the help text names as the publishers, each of which the company and the copyright must name.
PUBLISHERS = ("飞鸢模拟论坛", "云岭仿真爱好者协会", "星河汉化论坛", "飞鸢交流1群", "飞鸢交流2群")
# What scripts/verify-release rebuilds the exe from: a commit, said to differ from the tree when it did, or "unknown"
# for sources that came without git; and the support address, in the only form the build takes.
SOURCE_COMMIT = re.compile(r"[0-9a-f]{40}(-modified)?|unknown")
SUPPORT_ADDRESS = re.compile(r"https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?/kestrov")


def resources(pe):
    """{type: [(name or id, language, bytes)]} in the order the file holds them."""
    found = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name_entry in type_entry.directory.entries:
            ident = name_entry.id if name_entry.id is not None else str(name_entry.name)
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                found.setdefault(type_entry.id, []).append(
                    (ident, lang_entry.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def version_faults(pe, found, version, commit=None):
    """What is wrong with the version information, against `version` ("1.2.3") and, when given, the 40 hex digits of
    the commit the exe must name."""
    entries = found.get(RT_VERSION, [])
    if [(ident, lang) for ident, lang, _ in entries] != [(1, LANG_ZH_CN)]:
        return [f"version resources {[(ident, lang) for ident, lang, _ in entries]}, expected one: id 1, language "
                f"{LANG_ZH_CN}"]
    faults = []
    major, minor, patch = (int(part) for part in version.split("."))
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = (major << 16 | minor, patch << 16)
    if (fixed.FileVersionMS, fixed.FileVersionLS) != numbers or (fixed.ProductVersionMS,
                                                                   fixed.ProductVersionLS) != numbers:
        faults.append(f"fixed file and product version are not {version}.0")
    if (fixed.FileOS, fixed.FileType, fixed.FileFlags) != (VOS_NT_WINDOWS32, VFT_APP, 0):
        faults.append(f"fixed info: OS {fixed.FileOS:#x}, type {fixed.FileType}, flags {fixed.FileFlags:#x}; "
                      "expected a released application for 32-bit Windows")
    tables, translations = [], []
    for info in getattr(pe, "FileInfo", [[]])[0]:
        tables += getattr(info, "StringTable", [])
        translations += [var.entry.get(b"Translation") for var in getattr(info, "Var", [])]
    expected_key = f"{LANG_ZH_CN:04X}{CODE_PAGE_936:04X}"
    if [table.LangID.decode().upper() for table in tables] != [expected_key]:
        return faults + [f"string tables {[table.LangID for table in tables]}, expected one: {expected_key}"]
    if translations != [f"{LANG_ZH_CN:#06x} {CODE_PAGE_936:#06x}"]:
        faults.append(f"translations {translations}, expected Chinese (PRC) in code page 936")
    strings = {key.decode(): value.decode("utf-8") for key, value in tables[0].entries.items()}
    expected = {"FileDescription": PRODUCT, "ProductName": PRODUCT, "OriginalFilename": "KestrovRepair.exe",
                "FileVersion": version, "ProductVersion": version}
    for key, value in expected.items():
        if strings.get(key) != value:
            faults.append(f"version string {key} is {strings.get(key)!r}, expected {value!r}")
    source_commit = strings.get("SourceCommit")
    if commit is not None and source_commit != commit:
        faults.append(f"version string SourceCommit is {source_commit!r}, expected the commit released, {commit!r}")
    elif source_commit is None or not SOURCE_COMMIT.fullmatch(source_commit):
        faults.append(f"version string SourceCommit is {source_commit!r}, expected the 40 hex digits of a commit, "
                      "with -modified after them for a changed tree, or unknown")
    if not SUPPORT_ADDRESS.fullmatch(strings.get("SupportAddress") or ""):
        faults.append(f"version string SupportAddress is {strings.get('SupportAddress')!r}, expected "
                      "https://HOST/kestrov")
    for key in ("CompanyName", "LegalCopyright"):
        missing = [name for name in PUBLISHERS if name not in strings.get(key, "")]
        if missing:
            faults.append(f"version string {key} ({strings.get(key)!r}) does not name {', '.join(missing)}")
    for key, value in strings.items():
        try:
            value.encode("cp936")
        except UnicodeEncodeError:
            faults.append(f"version string {key} ({value!r}) has characters that code page 936 lacks")
    return faults


def check(build_dir, source_dir, version, commit=None):
    exe = os.path.join(build_dir, "KestrovRepair.exe")
    faults = check_manifest.check(exe, "i386")
    pe = pefile.PE(exe)
    size = os.path.getsize(exe)

    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        faults.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not the Windows GUI")
    subsystem = (pe.OPTIONAL_HEADER.MajorSubsystemVersion, pe.OPTIONAL_HEADER.MinorSubsystemVersion)
    if subsystem > WINDOWS_7:
        faults.append(f"subsystem version {subsystem[0]}.{subsystem[1]}: Windows 7 refuses more than 6.1")
    wanted = {"DYNAMIC_BASE": 0x40, "NX_COMPAT": 0x100}
    for name, flag in wanted.items():
        if not pe.OPTIONAL_HEADER.DllCharacteristics & flag:
            faults.append(f"DllCharacteristics lacks {name}")
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if pe.FILE_HEADER.Characteristics & 0x1 or not relocations.Size:
        faults.append("no base relocations: Windows cannot move the image, so ASLR is off")
    if pe.FILE_HEADER.PointerToSymbolTable or pe.FILE_HEADER.NumberOfSymbols:
        faults.append("the file carries a symbol table")
    if any(section.Name.startswith(b".debug") or section.Name.startswith(b"/") for section in pe.sections):
        faults.append("the file carries debug sections")

    for library in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        if library.dll.decode().lower() in LOADED_WHEN_USED:
            faults.append(f"imports from {library.dll.decode()}, which the idle tool must not hold")
        elif library.dll.decode().lower() not in SYSTEM_DLLS:
            faults.append(f"imports from {library.dll.decode()}, which Windows does not carry")

    found = resources(pe)
    if set(found) != {RT_ICON, RT_GROUP_ICON, RT_RCDATA, RT_VERSION, RT_MANIFEST}:
        faults.append(f"resource types {sorted(found)}, expected icon, icon group, picture, version information and "
                      "manifest only")
    groups = found.get(RT_GROUP_ICON, [])
    if not groups or groups[0][0] != "DEFAULT_ICON" or len(groups) != 1:
        faults.append(f"icon groups {[g[0] for g in groups]}: DEFAULT_ICON must be the first and only one")
    if len(found.get(RT_ICON, [])) != 1:
        faults.append(f"{len(found.get(RT_ICON, []))} icon images, expected one")
    with open(os.path.join(source_dir, "resources", "background.jpg"), "rb") as picture:
        expected_picture = picture.read()
    pictures = [data for _, _, data in found.get(RT_RCDATA, [])]
    if pictures != [expected_picture]:
        faults.append(f"{len(pictures)} data resources; expected only resources/background.jpg as it is")

    faults += version_faults(pe, found, version, commit)

    if size > SIZE_BUDGET:
        faults.append(f"{size} bytes, over the budget of {SIZE_BUDGET}")
    return faults, size


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        faults, size = check(*argv[1:])
    except FileNotFoundError as missing:
        faults, size = [f"missing: {missing.filename} (the win32 preset builds it)"], 0
    for fault in faults:
        print(f"release: {fault}", file=sys.stderr)
    if not faults:
        print(f"release: KestrovRepair.exe {size} bytes of a budget of {SIZE_BUDGET}; i386 GUI, system DLLs only, "
              "ASLR and DEP, no ANSI function, manifest, DEFAULT_ICON, the picture and the version information of "
              f"{argv[3]}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
