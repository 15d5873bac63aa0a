# Runs scripts/release on the host with a throw-away CA and code-signing certificate, and checks what it writes.
"""Usage: check_release_script.py SOURCE_DIR WORK_DIR VERSION

Makes a CA and a code-signing certificate with openssl in WORK_DIR, then runs
SOURCE_DIR/scripts/release: unsigned into WORK_DIR/unsigned, signed into
WORK_DIR/signed (left there for the tests that start the signed exe), and with
settings it must refuse. Checks the files of each release, that the signature
verifies against the CA and carries SHA-256, the exe's description and the
support address, that removing it gives the unsigned exe byte for byte, that
the password never stands on a command line nor stays on disk, and that a
refused release writes nothing. Exits 1 with one line per fault.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import zipfile

ADDRESS = "https://release-test.example/kestrov"
PASSWORD = "throw-away pass phrase"
PRODUCT = "win7/10 Kestrov修复器"
SHA256_OID = bytes.fromhex("608648016503040201")
# openssl and osslsigncode as the release runs them: each call's arguments go to a log, one line each.
SHIM = """#!/bin/sh
printf '%s\\n' "$*" >>"{log}"
exec /usr/bin/{name} "$@"
"""


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def make_certificates(work):
    """A CA and a code-signing certificate it issued: the PKCS#12 file of the certificate and its key under
    PASSWORD, one of the certificate alone, and the CA's certificate."""
    def openssl(*args):
        run(["openssl", *args], cwd=work, check=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Kestrov Release Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key", "-out", "signer.csr",
            "-subj", "/CN=Kestrov Release Test Publisher")
    with open(os.path.join(work, "signer.ext"), "w") as ext:
        ext.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
    openssl("x509", "-req", "-in", "signer.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "signer.pem", "-days", "2", "-extfile", "signer.ext")
    with_password = dict(os.environ, KESTROV_TEST_PASSWORD=PASSWORD)
    run(["openssl", "pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem", "-certfile", "ca.pem",
         "-out", "signer.p12", "-passout", "env:KESTROV_TEST_PASSWORD"], cwd=work, check=True, env=with_password)
    # The same certificate without its key: the password opens it, and signing fails only once the build is done.
    run(["openssl", "pkcs12", "-export", "-nokeys", "-in", "signer.pem", "-out", "no-key.p12",
         "-passout", "env:KESTROV_TEST_PASSWORD"], cwd=work, check=True, env=with_password)
    return [os.path.join(work, name) for name in ("signer.p12", "no-key.p12", "ca.pem")]


class Releaser:
    """Runs scripts/release with logging shims first on PATH and a TMPDIR of its own."""

    def __init__(self, source_dir, work):
        self.script = os.path.join(source_dir, "scripts", "release")
        self.bin = os.path.join(work, "bin")
        self.log = os.path.join(work, "calls.log")
        self.tmp = os.path.join(work, "tmp")
        os.makedirs(self.bin)
        os.makedirs(self.tmp)
        for name in ("openssl", "osslsigncode"):
            path = os.path.join(self.bin, name)
            with open(path, "w") as shim:
                shim.write(SHIM.format(log=self.log, name=name))
            os.chmod(path, 0o755)

    def __call__(self, *args, password=None):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"], TMPDIR=self.tmp)
        env.pop("KESTROV_SIGN_PASSWORD", None)
        if password is not None:
            env["KESTROV_SIGN_PASSWORD"] = password
        result = run([self.script, *args], env=env)
        return result.returncode, result.stdout + result.stderr

    def leftovers(self):
        return os.listdir(self.tmp)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def release_faults(out, version):
    """What is wrong with the files of the release in `out`."""
    zip_name = f"KestrovRepair-{version}.zip"
    if sorted(os.listdir(out)) != sorted(["KestrovRepair.exe", zip_name, "SHA256SUMS"]):
        return [f"{out} holds {sorted(os.listdir(out))}, expected the exe, {zip_name} and SHA256SUMS"]
    faults = []
    exe = os.path.join(out, "KestrovRepair.exe")
    with zipfile.ZipFile(os.path.join(out, zip_name)) as archive:
        if archive.namelist() != ["KestrovRepair.exe"] or archive.read("KestrovRepair.exe") != open(exe, "rb").read():
            faults.append(f"{zip_name} holds {archive.namelist()}, expected only the exe as it is")
    with open(os.path.join(out, "SHA256SUMS")) as sums:
        listed = sums.read()
    expected = "".join(f"{sha256(os.path.join(out, name))}  {name}\n" for name in ("KestrovRepair.exe", zip_name))
    if listed != expected:
        faults.append(f"SHA256SUMS reads {listed!r}, expected {expected!r}")
    return faults


def signature_faults(signed, unsigned, ca, work):
    faults = []
    verify = run(["osslsigncode", "verify", "-CAfile", ca, "-in", signed])
    print(verify.stdout)
    if verify.returncode != 0:
        faults.append(f"the signature does not verify against the test CA:\n{verify.stdout}{verify.stderr}")
    der = os.path.join(work, "signature.der")
    run(["osslsigncode", "extract-signature", "-in", signed, "-out", der], check=True)
    with open(der, "rb") as f:
        signature = f.read()
    for what, piece in (("SHA-256", SHA256_OID), ("the description", PRODUCT.encode()),
                        ("the support address", ADDRESS.encode())):
        if piece not in signature:
            faults.append(f"the signature does not carry {what}")
    stripped = os.path.join(work, "stripped.exe")
    run(["osslsigncode", "remove-signature", "-in", signed, "-out", stripped], check=True)
    if open(stripped, "rb").read() != open(unsigned, "rb").read():
        faults.append("the signed exe without its signature differs from the unsigned release")
    return faults


def check(source_dir, work, version):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    pkcs12, no_key, ca = make_certificates(work)
    release = Releaser(source_dir, work)
    faults = []

    unsigned, signed = os.path.join(work, "unsigned"), os.path.join(work, "signed")
    code, output = release("--support-address", ADDRESS, "--out", unsigned)
    if code != 0:
        return [f"the unsigned release failed ({code}):\n{output}"]
    faults += release_faults(unsigned, version)
    code, output = release("--support-address", ADDRESS, "--pkcs12", pkcs12, "--out", signed, password=PASSWORD)
    if code != 0:
        return faults + [f"the signed release failed ({code}):\n{output}"]
    faults += release_faults(signed, version)
    faults += signature_faults(os.path.join(signed, "KestrovRepair.exe"), os.path.join(unsigned, "KestrovRepair.exe"),
                               ca, work)
    with open(release.log) as log:
        calls = log.read()
    if PASSWORD in calls:
        faults.append("the password stood on a command line")
    if "-readpass" not in calls:
        faults.append("osslsigncode was not given the password in a file")

    # Each refusal: what it is, its arguments and password, and a piece of the message the user must see. The out
    # folder holds an older release, which must stay as it was, with no partial one beside it.
    good = ["--support-address", ADDRESS]
    refusals = [
        ("a wrong password", [*good, "--pkcs12", pkcs12], "not the password", "wrong password"),
        ("no password", [*good, "--pkcs12", pkcs12], None, "set KESTROV_SIGN_PASSWORD"),
        ("a certificate without its key", [*good, "--pkcs12", no_key], PASSWORD, "signing failed"),
        ("an http address", ["--support-address", "http://release-test.example/kestrov"], None, "must be https://"),
        ("the placeholder", ["--support-address", "https://feiyuan-sim.example/kestrov"], None, "placeholder"),
    ]
    older = os.path.join(work, "older")
    for what, args, password, message in refusals:
        shutil.rmtree(older, ignore_errors=True)
        shutil.copytree(unsigned, older)
        before = {name: sha256(os.path.join(older, name)) for name in os.listdir(older)}
        code, output = release(*args, "--out", older, password=password)
        after = {name: sha256(os.path.join(older, name)) for name in os.listdir(older)}
        if code == 0 or message not in " ".join(output.split()):
            faults.append(f"{what}: exit {code}, expected a failure that says {message!r}:\n{output}")
        if after != before or [name for name in os.listdir(work) if name.startswith("older.")]:
            faults.append(f"{what}: the release folder was touched")
    if release.leftovers():
        faults.append(f"left in the temporary folder: {release.leftovers()}")
    return faults


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(argv[1], argv[2], argv[3])
    for fault in faults:
        print(f"release script: {fault}", file=sys.stderr)
    if not faults:
        print("release script: unsigned and signed releases as expected; the signature verifies, carries SHA-256, the "
              "description and the address, and comes off to give the unsigned exe; refusals write nothing")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
