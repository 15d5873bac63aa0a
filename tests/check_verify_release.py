# Runs scripts/verify-release on the host against releases whose source is known, and checks its verdicts.
"""Usage: check_verify_release.py SOURCE_DIR RELEASE_TEST_DIR WORK_DIR PLAIN_EXE

Takes the signed release that release.script left in RELEASE_TEST_DIR/signed
(made from SOURCE_DIR's HEAD) and checks that scripts/verify-release finds it
identical to its source, naming the commit, the support address, the signer
and the toolchain; the same exe with one byte changed outside the signature
must differ. In WORK_DIR, a git copy of SOURCE_DIR releases its first commit,
then moves on to a commit with another version: its verify-release must name
the first commit and find the release identical, while SOURCE_DIR's, which
lacks that commit, must refuse it. An exe built from a changed tree, PLAIN_EXE
(a program without a version block) and a file that is no program are refused.
Exits 1 with one line per fault.
"""
import os
import re
import shutil
import subprocess
import sys

from check_release_script import ADDRESS, copy_checkout, toolchain_lines

SIGNER = "/CN=Kestrov Release Test Publisher"


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def verify(checkout, exe):
    result = run([os.path.join(checkout, "scripts", "verify-release"), exe])
    print(f"$ {checkout}/scripts/verify-release {exe}\n{result.stdout}{result.stderr}")
    return result.returncode, result.stdout + result.stderr


def head(checkout):
    return run(["git", "-C", checkout, "rev-parse", "HEAD"], check=True).stdout.strip()


def tampered(signed, path):
    """The signed exe with one byte of the DOS stub changed: outside the signature, which still comes off."""
    shutil.copyfile(signed, path)
    with open(path, "r+b") as exe:
        exe.seek(0x4E)
        byte = exe.read(1)[0]
        exe.seek(0x4E)
        exe.write(bytes([byte ^ 0x20]))
    return path


def later_checkout(source_dir, work):
    """A git copy of SOURCE_DIR whose first commit is released (unsigned), then followed by a commit that changes the
    version, so that a rebuild of HEAD would not give the release's bytes. Returns the copy, the release's exe and
    its commit."""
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
    run(["git", "-C", clone, "-c", "user.name=Release Test", "-c", "user.email=release-test@kestrov.net", "commit",
         "-q", "-a", "-m", "another version"], check=True)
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

    # What is checked, by which checkout, the exit code and verdict, the commit it must name, and the signer with what
    # is said of the signature's digest.
    verdicts = [
        ("the signed release", source_dir, signed, 0, "identical", head(source_dir), (SIGNER, "is this file's")),
        ("the signed release with a byte changed outside the signature", source_dir,
         tampered(signed, os.path.join(work, "tampered.exe")), 1, "differs", head(source_dir),
         (SIGNER, "is not this file's")),
        ("an unsigned release of a commit behind HEAD", clone, earlier, 0, "identical", earlier_commit, None),
    ]
    for what, checkout, exe, code, verdict, commit, signature in verdicts:
        got, output = verify(checkout, exe)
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
