# Reads a built KestrovRepair.exe back with pefile: its machine, its one manifest resource and its import table.
"""Usage: check_manifest.py EXE MACHINE

Exits 0 when EXE is built for MACHINE (i386 or amd64), holds exactly one
manifest resource (type 24), id 1, language 2052, whose bytes are the eleven
lines below, when no import of EXE (ordinary or delay-loaded) names
IsUserAnAdmin, which the tool binds by name at run time, and when EXE imports
no ANSI function: none of Windows whose name ends in A beside a twin ending in
W, and none of the C runtime beside a twin named _w..., as the import libraries
of those DLLs list them. Exits 1 with one line per fault otherwise.
"""
import re
import subprocess
import sys

import pefile

RT_MANIFEST = 24
MANIFEST_ID = 1
LANG_ZH_CN = 2052
# What the tool declares to Windows, written out here rather than read from resources/app.manifest, so that a change
# to that file shows: elevation to administrator, no user-interface access, and nothing else (no common controls 6,
# no compatibility section, no DPI setting). UTF-8 without a byte-order mark, CR LF between the lines, none after
# the last.
MANIFEST_LINES = (
    '<?xml version="1.0" encoding="utf-8"?>',
    '<asmv1:assembly manifestVersion="1.0" xmlns="urn:schemas-microsoft-com:asm.v1"'
    ' xmlns:asmv1="urn:schemas-microsoft-com:asm.v1" xmlns:asmv2="urn:schemas-microsoft-com:asm.v2" xmlns:xsi="">',
    '<assemblyIdentity version="1.0.0.0" name=".add"/>',
    '<trustInfo xmlns="urn:schemas-microsoft-com:asm.v2">',
    '    <security>',
    '      <requestedPrivileges xmlns="urn:schemas-microsoft-com:asm.v3">',
    '        <requestedExecutionLevel level="requireAdministrator" uiAccess="false" />',
    '      </requestedPrivileges>',
    '    </security>',
    '</trustInfo>',
    '</asmv1:assembly>',
)
MANIFEST = "\r\n".join(MANIFEST_LINES).encode("utf-8")
MANIFEST_SIZE = 580
assert len(MANIFEST_LINES) == 11 and len(MANIFEST) == MANIFEST_SIZE, "the expected manifest above is mistyped"
BOUND_AT_RUN_TIME = b"IsUserAnAdmin"
MACHINES = {"i386": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
            "amd64": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]}
# mingw-w64's import libraries of Windows' DLLs, which name every function each DLL exports.
TOOLCHAINS = {"i386": "i686-w64-mingw32", "amd64": "x86_64-w64-mingw32"}


def exported_names(machine, dll):
    """The functions that `dll` (such as b"KERNEL32.dll") exports, from its import library. Raises when there is no
    import library or it names nothing: a DLL of unknown exports must not pass for one without ANSI functions."""
    triple = TOOLCHAINS[machine]
    library = f"/usr/{triple}/lib/lib{dll.decode().lower().removesuffix('.dll')}.a"
    listed = subprocess.run([f"{triple}-nm", "--defined-only", library], capture_output=True, text=True, check=True)
    # i686: __imp__CopyFileA@12; x86_64: __imp_CopyFileA.
    prefix = "__imp__" if machine == "i386" else "__imp_"
    names = {m.group(1) for m in re.finditer(rf"^\S+ \S {prefix}(\w+?)(?:@\d+)?$", listed.stdout, re.M)}
    if not names:
        raise ValueError(f"{library} names no function")
    return names


def wide_twin(dll, name, exported):
    """The UTF-16 twin of the ANSI function `name` of `dll`, or None when it is none: CopyFileA has CopyFileW, and the C
    runtime's fopen or _chdir have _wfopen and _wchdir."""
    if dll.lower() == b"msvcrt.dll":
        twin = "_w" + name.lstrip("_")
    else:
        twin = name[:-1] + "W" if name.endswith("A") else None
    return twin if twin in exported else None


def manifest_entries(pe):
    """(id, language, bytes) of every resource of type 24, whatever its name or language."""
    found = []
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in root.entries if root else []:
        if type_entry.id != RT_MANIFEST:
            continue
        for name_entry in type_entry.directory.entries:
            ident = name_entry.id if name_entry.id is not None else str(name_entry.name)
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                found.append((ident, lang_entry.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def imported_names(pe):
    names = []
    for attr in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        for library in getattr(pe, attr, []):
            for symbol in library.imports:
                names.append((library.dll, symbol.name))
    return names


def first_difference(data):
    """Where `data` first departs from MANIFEST, as the line and column of MANIFEST."""
    at = next((i for i, (a, b) in enumerate(zip(data, MANIFEST)) if a != b), min(len(data), len(MANIFEST)))
    line = MANIFEST[:at].count(b"\r\n") + 1
    column = at - (MANIFEST.rfind(b"\r\n", 0, at) + 2 if line > 1 else 0) + 1
    return f"line {line}, column {column}: {data[at:at + 40]!r} instead of {MANIFEST[at:at + 40]!r}"


def check(exe_path, machine):
    faults = []
    pe = pefile.PE(exe_path)
    if pe.FILE_HEADER.Machine != MACHINES[machine]:
        faults.append(f"machine {pe.FILE_HEADER.Machine:#x}, not {machine}")
    entries = manifest_entries(pe)
    if len(entries) != 1:
        listed = ", ".join(f"id {i} lang {l} ({len(b)} bytes)" for i, l, b in entries) or "none"
        faults.append(f"expected exactly one manifest resource, found: {listed}")
    for ident, lang, data in entries:
        if (ident, lang) != (MANIFEST_ID, LANG_ZH_CN):
            faults.append(f"manifest resource id {ident} lang {lang}, expected id {MANIFEST_ID} lang {LANG_ZH_CN}")
        elif data != MANIFEST:
            faults.append(f"manifest resource ({len(data)} bytes, {MANIFEST_SIZE} expected) differs at "
                          f"{first_difference(data)}")
    exports = {}
    for library, name in imported_names(pe):
        if name == BOUND_AT_RUN_TIME:
            faults.append(f"{library.decode()} import names {name.decode()}; it must be bound at run time")
        if name is None:
            continue
        if library not in exports:
            try:
                exports[library] = exported_names(machine, library)
            except (subprocess.CalledProcessError, ValueError) as unknown:
                faults.append(f"{library.decode()}: its exports cannot be read ({unknown})")
                exports[library] = set()
        twin = wide_twin(library, name.decode(), exports[library])
        if twin:
            faults.append(f"{library.decode()} import {name.decode()} is an ANSI function: the tool hands Windows "
                          f"texts and paths in UTF-16, through {twin}")
    return faults


def main(argv):
    if len(argv) != 3 or argv[2] not in MACHINES:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe_path, machine = argv[1:]
    try:
        faults = check(exe_path, machine)
    except FileNotFoundError as missing:
        faults = [f"missing: {missing.filename} (build it first; the win32 exe comes from the win32 preset)"]
    for fault in faults:
        print(f"{exe_path}: {fault}", file=sys.stderr)
    if not faults:
        print(f"{exe_path}: {machine}, one manifest, id 1, lang 2052, {MANIFEST_SIZE} bytes, the eleven lines expected; "
              "no import of IsUserAnAdmin, no ANSI function")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
