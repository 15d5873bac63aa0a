# Runs scripts/verify-release on the host against releases whose source is known, and checks its verdicts.
"""Usage: check_verify_release.py SOURCE_DIR RELEASE_TEST_DIR WORK_DIR PLAIN_EXE

Takes the signed release that release.script left in RELEASE_TEST_DIR/signed
(made from SOURCE_DIR's HEAD, its signature carrying the publisher's
certificate between the intermediate's and the root's) and checks that
scripts/verify-release finds it identical to its source, naming the commit, the
support address, the publisher as the signer and the toolchain; the same exe
with one byte changed outside the signature must differ; with an osslsigncode
whose verify names no digest, the signature's digest must be unknown, not the
file's. In WORK_DIR, a git copy of SOURCE_DIR releases its first commit, then
moves on to a commit with another version and build steps that add a byte: its
verify-release must name the first commit and find the release identical, so
rebuilt by the first commit's own steps, while SOURCE_DIR's, which lacks that
commit, must refuse it. An exe built from a changed tree, PLAIN_EXE (a program
without a version block) and a file that is no program are refused. Exits 1
with one line per fault.
"""
import os
import re
import shutil
import subprocess
import sys

from check_release_script import ADDRESS, copy_checkout, signed_data, toolchain_lines

SIGNER = "/CN=Kestrov Release Test Publisher"


# An osslsigncode whose verify names no digest, as for a signature it cannot read one from; the rest is the real one.
DIGESTLESS_VERIFIER = """#!/usr/bin/python3
import subprocess, sys
result = subprocess.run([{real!r}, *sys.argv[1:]], capture_output=True, text=True)
for text, stream in ((result.stdout, sys.stdout), (result.stderr, sys.stderr)):
    lines = text.splitlines(keepends=True)
    if sys.argv[1:2] == ["verify"]:
        lines = [line for line in lines if "message digest" not in line.lower()]
    stream.write("".join(lines))
sys.exit(result.returncode)
"""


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def verify(checkout, exe, first_on_path=None):
    env = dict(os.environ, PATH=os.pathsep.join([first_on_path, os.environ["PATH"]])) if first_on_path else None
    result = run([os.path.join(checkout, "scripts", "verify-release"), exe], env=env)
    print(f"$ {checkout}/scripts/verify-release {exe}\n{result.stdout}{result.stderr}")
    return result.returncode, result.stdout + result.stderr


def head(checkout):
    return run(["git", "-C", checkout, "rev-parse", "HEAD"], check=True).stdout.strip()


def signature_subjects(signed):
    """The subjects of the certificates the exe's Authenticode signature carries, in their order there, as
    verify-release names a signer (/CN=...)."""
    return ["/CN=" + certificate.chosen.subject.native["common_name"]
            for certificate in signed_data(signed)["certificates"]]


def tampered(signed, path):
    """The signed exe with one byte of the DOS stub changed: outside the signature, which still comes off."""
    shutil.copyfile(signed, path)
    with open(path, "r+b") as exe:
        exe.seek(0x4E)
        byte = exe.read(1)[0]
        exe.seek(0x4E)
        exe.write(bytes([byte ^ 0x20]))
    return path


# Appended to scripts/release-build.bash by a later commit: its builds get one byte more, so an older release comes
# out identical only when rebuilt by the build steps of its own commit.
LATER_BUILD_STEP = """
eval "earlier_$(declare -f release_build)"
release_build() { earlier_release_build "$@" || return; printf '\\0' >>"$build/KestrovRepair.exe"; }
"""


def later_checkout(source_dir, work):
    """A git copy of SOURCE_DIR whose first commit is released (unsigned), then followed by a commit that changes the
    version and the build steps, so that a rebuild of HEAD, or a rebuild by HEAD's steps, would not give the
    release's bytes. Returns the copy, the release's exe and its commit."""
    clone = os.path.join(work, "clone")
    copy_checkout(source_dir, clone)
    released = head(clone)
    out = os.path.join(work, "clone-release")
    result = run([os.path.join(clone, "scripts", "release"), "--support-address", ADDRESS, "--out", out])
    if result.returncode != 0:
        sys.exit(f"the release of the copy failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    cmake_lists = os.path.join(clone, "CMakeLists.txt")
    with open(cmake_lists) as f:
        text = f.read()
    with open(cmake_lists, "w") as f:
        f.write(re.sub(r"project\(KestrovRepair VERSION [0-9.]+", "project(KestrovRepair VERSION 9.8.7", text))
    with open(os.path.join(clone, "scripts", "release-build.bash"), "a") as steps:
        steps.write(LATER_BUILD_STEP)
    run(["git", "-C", clone, "-c", "user.name=Release Test", "-c", "user.email=release-test@kestrov.net", "commit",
         "-q", "-a", "-m", "another version, built another way"], check=True)
    return clone, os.path.join(out, "KestrovRepair.exe"), released


def modified_build(clone):
    """The win32 preset of the copy, built with a tracked file changed and not committed."""
    with open(os.path.join(clone, "README.md"), "a") as readme:
        readme.write("a change not committed\n")
    for args in (["cmake", "--preset", "win32"], ["cmake", "--build", "--preset", "win32"]):
        run(args, cwd=clone, check=True)
    return os.path.join(clone, "build", "win32", "KestrovRepair.exe"), head(clone) + "-modified"


def check(source_dir, release_test, work, plain):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    signed = os.path.join(release_test, "signed", "KestrovRepair.exe")
    clone, earlier, earlier_commit = later_checkout(source_dir, work)
    tools = toolchain_lines(source_dir)
    faults = []

    # The signature carries the publisher's certificate between its intermediate's and its root's: the signer named
    # must be found by what the signer info names, not by place.
    subjects = signature_subjects(signed)
    if SIGNER not in subjects[1:-1]:
        faults.append(f"the signed release's signature holds {subjects}: {SIGNER} does not stand between others, so "
                      "naming the first or the last certificate would pass unseen")
    digestless = os.path.join(work, "digestless")
    os.makedirs(digestless)
    with open(os.path.join(digestless, "osslsigncode"), "w") as f:
        f.write(DIGESTLESS_VERIFIER.format(real=shutil.which("osslsigncode")))
    os.chmod(os.path.join(digestless, "osslsigncode"), 0o755)

    # What is checked, by which checkout, with which stand-ins first on PATH, the exit code and verdict, the commit it
    # must name, and the signer with what is said of the signature's digest.
    verdicts = [
        ("the signed release", source_dir, None, signed, 0, "identical", head(source_dir),
         (SIGNER, "is this file's")),
        ("the signed release with a byte changed outside the signature", source_dir, None,
         tampered(signed, os.path.join(work, "tampered.exe")), 1, "differs", head(source_dir),
         (SIGNER, "is not this file's")),
        ("the signed release, its digest not named by osslsigncode verify", source_dir, digestless, signed, 0,
         "identical", head(source_dir), (SIGNER, "is unknown")),
        ("an unsigned release of a commit behind HEAD", clone, None, earlier, 0, "identical", earlier_commit, None),
    ]
    for what, checkout, first_on_path, exe, code, verdict, commit, signature in verdicts:
        got, output = verify(checkout, exe, first_on_path)
        lines = output.splitlines()
        if got != code or not any(line.startswith(f"verify-release: {verdict}: ") for line in lines):
            faults.append(f"{what}: exit {got}, expected {code} with the verdict {verdict!r}")
        if not any(re.fullmatch(rf"\s*commit\s+{commit}", line) for line in lines):
            faults.append(f"{what}: the commit {commit} is not named")
        if not any(re.fullmatch(rf"\s*support address\s+{re.escape(ADDRESS)}", line) for line in lines):
            faults.append(f"{what}: the support address {ADDRESS} is not named")
        signers = [line.split(None, 2)[2] for line in lines if line.strip().startswith("signed by ")]
        digests = [line.split(None, 1)[1] for line in lines if line.strip().startswith("signature ")]
        if signers != ([signature[0]] if signature else []):
            faults.append(f"{what}: the signer named is {signers}, expected {signature[0] if signature else 'none'}")
        if (len(digests) != (1 if signature else 0)
                or signature and not digests[0].startswith(f"its digest {signature[1]}")):
            faults.append(f"{what}: of the signature it says {digests}, expected "
                          f"{('its digest ' + signature[1]) if signature else 'nothing'}")
        missing = [line for line in tools if line not in output]
        if missing:
            faults.append(f"{what}: the toolchain lines {missing} are missing")

    modified, modified_commit = modified_build(clone)
    # What is refused, by which checkout, and a piece of the message the user must see.
    refusals = [
        ("an exe built from a changed tree", clone, modified, f"uncommitted changes ({modified_commit})"),
        ("a release of a commit this checkout lacks", source_dir, earlier,
         f"built from commit {earlier_commit}, which is not in this checkout"),
        ("a program without the commit in its version block", source_dir, plain, "carries no SourceCommit"),
        ("a file that is no program", source_dir, os.path.join(release_test, "signed", "SHA256SUMS"),
         "not a Windows program"),
    ]
    for what, checkout, exe, message in refusals:
        got, output = verify(checkout, exe)
        if got != 2 or message not in " ".join(output.split()) or "identical" in output or "differs" in output:
            faults.append(f"{what}: exit {got}, expected 2 and a refusal that says {message!r}")
    return faults


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(*argv[1:])
    for fault in faults:
        print(f"verify-release: {fault}", file=sys.stderr)
    if not faults:
        print("verify-release: the signed release identical to its commit, with its signer; a changed byte differs; "
              "a release behind HEAD identical to its own commit, refused where that commit is missing; a changed "
              "tree's exe and files without a commit refused")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
