# Runs scripts/release on the host with a throw-away CA, code-signing certificate and time-stamp authority, and checks
# what it writes.
"""Usage: check_release_script.py SOURCE_DIR WORK_DIR VERSION

Makes a CA, a code-signing certificate and a time-stamp authority's certificate
with openssl in WORK_DIR, then runs SOURCE_DIR/scripts/release: unsigned into
WORK_DIR/unsigned, signed into WORK_DIR/signed (left there for the tests that
start the signed exe), signed again, time-stamped by a TSA of its own on
127.0.0.1, with a signer that changes a byte, with --out folders it must not
replace, and with settings it must refuse. Checks the files of each release;
the signature, decoded: SHA-256, no program name (the elevation prompt then
shows the exe's description), the support address, the commit's time; that it
verifies and comes off to give the unsigned exe byte for byte; that two signed
runs give the same bytes; that the password never stands on a command line,
stays on disk or reaches a started program's environment; that the release
names the versions it used; that a refused release writes and deletes nothing.
Also runs scripts/bootstrap against an archive that serves another libjpeg-turbo.
Exits 1 with one line per fault.
"""
import glob
import hashlib
import http.server
import json
import os
import shutil
import subprocess
import sys
import threading
import zipfile

import pefile
from asn1crypto import cms, core

ADDRESS = "https://release-test.kestrov.cn/kestrov"
PASSWORD = "throw-away pass phrase"
PRODUCT = "win7/10 Kestrov修复器"
SPC_SP_OPUS_INFO = "1.3.6.1.4.1.311.2.1.12"
# Every program the release starts by name, as it runs them: one JSON line per call with its arguments, its
# environment and the mode of each password file it is given. Then the real program, the next one on PATH.
SHIM = """#!/usr/bin/python3
import json, os, sys
args = sys.argv[1:]
files = [args[i + 1] for i, arg in enumerate(args[:-1]) if arg == "-readpass"]
files += [arg[5:] for arg in args if arg.startswith("file:")]
modes = {{path: oct(os.stat(path).st_mode & 0o777) for path in files if os.path.exists(path)}}
with open({log!r}, "a") as log:
    log.write(json.dumps({{"name": {name!r}, "args": args, "env": dict(os.environ), "files": modes}}) + "\\n")
os.execv({real!r}, [{real!r}, *args])
"""
LOGGED = ("openssl", "osslsigncode", "cmake", "git", "tar", "zip", "sha256sum")
# A signer that signs, then changes one byte of the DOS stub, outside the signature.
TAMPERING_SIGNER = """#!/usr/bin/python3
import subprocess, sys
code = subprocess.call([{real!r}, *sys.argv[1:]])
if code == 0 and sys.argv[1:2] == ["sign"]:
    with open(sys.argv[sys.argv.index("-out") + 1], "r+b") as exe:
        exe.seek(0x4E)
        byte = exe.read(1)[0]
        exe.seek(0x4E)
        exe.write(bytes([byte ^ 0x20]))
sys.exit(code)
"""


class SpcString(core.Choice):
    _alternatives = [("unicode", core.BMPString, {"implicit": 0}), ("ascii", core.IA5String, {"implicit": 1})]


class SpcLink(core.Choice):
    _alternatives = [("url", core.IA5String, {"implicit": 0}), ("moniker", core.Any, {"implicit": 1}),
                     ("file", SpcString, {"explicit": 2})]


class SpcSpOpusInfo(core.Sequence):
    _fields = [("programName", SpcString, {"explicit": 0, "optional": True}),
               ("moreInfo", SpcLink, {"explicit": 1, "optional": True})]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def make_certificates(work):
    """A CA, a code-signing certificate and a time-stamp authority's certificate it issued: the PKCS#12 file of the
    code-signing certificate and its key under PASSWORD, one of the certificate alone, and the CA's certificate. The
    TSA's certificate and key stay as tsa.pem and tsa.key."""
    def openssl(*args):
        run(["openssl", *args], cwd=work, check=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Kestrov Release Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, subject, usage in (("signer", "Kestrov Release Test Publisher", "codeSigning"),
                                 ("tsa", "Kestrov Release Test TSA", "critical,timeStamping")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr",
                "-subj", f"/CN={subject}")
        with open(os.path.join(work, f"{name}.ext"), "w") as ext:
            ext.write(f"basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage={usage}\n")
        openssl("x509", "-req", "-in", f"{name}.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", f"{name}.pem", "-days", "2", "-extfile", f"{name}.ext")
    with_password = dict(os.environ, KESTROV_TEST_PASSWORD=PASSWORD)
    run(["openssl", "pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem", "-certfile", "ca.pem",
         "-out", "signer.p12", "-passout", "env:KESTROV_TEST_PASSWORD"], cwd=work, check=True, env=with_password)
    # The same certificate without its key: the password opens it, and signing fails only once the build is done.
    run(["openssl", "pkcs12", "-export", "-nokeys", "-in", "signer.pem", "-out", "no-key.p12",
         "-passout", "env:KESTROV_TEST_PASSWORD"], cwd=work, check=True, env=with_password)
    return [os.path.join(work, name) for name in ("signer.p12", "no-key.p12", "ca.pem")]


class TimeStampAuthority:
    """An RFC 3161 time-stamp authority over HTTP on 127.0.0.1, answered by `openssl ts -reply` with the TSA
    certificate of make_certificates. Use it in a with statement: the server always stops."""

    def __init__(self, work):
        self.work = work
        with open(os.path.join(work, "tsa.cnf"), "w") as config:
            config.write(f"""[tsa]
default_tsa = kestrov_test
[kestrov_test]
serial = {work}/tsa.serial
signer_cert = {work}/tsa.pem
certs = {work}/ca.pem
signer_key = {work}/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.0.1
digests = sha1, sha256
accuracy = secs:1
ess_cert_id_alg = sha256
""")
        with open(os.path.join(work, "tsa.serial"), "w") as serial:
            serial.write("01\n")
        self.requests = 0

    def answer(self, query):
        self.requests += 1
        paths = [os.path.join(self.work, f"tsa-{self.requests}.{ext}") for ext in ("tsq", "tsr")]
        with open(paths[0], "wb") as f:
            f.write(query)
        run(["openssl", "ts", "-reply", "-config", os.path.join(self.work, "tsa.cnf"), "-queryfile", paths[0],
             "-out", paths[1]], check=True)
        with open(paths[1], "rb") as f:
            return f.read()

    def __enter__(self):
        authority = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                reply = authority.answer(self.rfile.read(int(self.headers["Content-Length"])))
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        return self

    def __exit__(self, *exception):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


def shim(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


class Releaser:
    """Runs a scripts/release with logging stand-ins first on PATH, a TMPDIR of its own and no proxy."""

    def __init__(self, work):
        self.bin = os.path.join(work, "bin")
        self.log = os.path.join(work, "calls.log")
        self.tmp = os.path.join(work, "tmp")
        os.makedirs(self.bin)
        os.makedirs(self.tmp)
        for name in LOGGED:
            shim(os.path.join(self.bin, name), SHIM.format(log=self.log, name=name, real=shutil.which(name)))

    def __call__(self, script, *args, password=None, first_on_path=None, umask=0o022, cwd=None):
        path = os.pathsep.join([*([first_on_path] if first_on_path else []), self.bin, os.environ["PATH"]])
        env = {name: value for name, value in os.environ.items() if "proxy" not in name.lower()}
        env.update(PATH=path, TMPDIR=self.tmp, no_proxy="*")
        env.pop("KESTROV_SIGN_PASSWORD", None)
        if password is not None:
            env["KESTROV_SIGN_PASSWORD"] = password
        result = run([script, *args], env=env, umask=umask, cwd=cwd)
        return result.returncode, result.stdout + result.stderr

    def calls(self):
        with open(self.log) as log:
            return [json.loads(line) for line in log]

    def leftovers(self):
        return os.listdir(self.tmp)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def contents(folder):
    """{relative path: sha256} of every file under `folder`."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder)] = "link" if os.path.islink(path) else sha256(path)
    return found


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


def signed_attributes(signed):
    """{attribute type: first value} of the signer of the file's Authenticode signature, read from the certificate
    table as Windows reads it."""
    pe = pefile.PE(signed, fast_load=True)
    table = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    data = pe.__data__[table.VirtualAddress:table.VirtualAddress + table.Size]
    length = int.from_bytes(data[:4], "little")  # WIN_CERTIFICATE: length, revision, type, then the PKCS#7
    signer = cms.ContentInfo.load(bytes(data[8:length]))["content"]["signer_infos"][0]
    attributes = {attribute["type"].dotted: attribute["values"][0] for attribute in signer["signed_attrs"]}
    attributes["digest_algorithm"] = signer["digest_algorithm"]["algorithm"].native
    return attributes


def signature_faults(signed, unsigned, ca, commit_time, work):
    faults = []
    verify = run(["osslsigncode", "verify", "-CAfile", ca, "-in", signed])
    print(verify.stdout)
    if verify.returncode != 0:
        faults.append(f"the signature does not verify against the test CA:\n{verify.stdout}{verify.stderr}")
    attributes = signed_attributes(signed)
    if attributes["digest_algorithm"] != "sha256":
        faults.append(f"the signature's digest is {attributes['digest_algorithm']}, expected SHA-256")
    # Windows shows the program name of the signature in the elevation prompt, and an IA5String as Latin-1; without
    # one it shows the exe's FileDescription, which must then be the caption.
    opus = SpcSpOpusInfo.load(attributes[SPC_SP_OPUS_INFO].dump())
    name = opus["programName"]
    if not isinstance(name, core.Void):
        faults.append(f"the signature carries a program name, {name.name} {name.chosen.contents!r}: the elevation "
                      "prompt would show it instead of the exe's description")
    more_info = opus["moreInfo"]
    if more_info.name != "url" or more_info.chosen.native != ADDRESS:
        faults.append(f"the signature's URL is {more_info.name} {more_info.native!r}, expected the support address")
    pe = pefile.PE(signed)
    descriptions = [table.entries.get(b"FileDescription", b"").decode() for info in pe.FileInfo[0]
                    for table in getattr(info, "StringTable", [])]
    if descriptions != [PRODUCT]:
        faults.append(f"the signed exe's FileDescription is {descriptions}, expected {PRODUCT!r}")
    signing_time = attributes.get("1.2.840.113549.1.9.5")
    if signing_time is None or int(cms.Time.load(signing_time.dump()).native.timestamp()) != commit_time:
        faults.append(f"the signing time is {signing_time.native if signing_time else None}, expected the commit's, "
                      f"{commit_time}")
    stripped = os.path.join(work, "stripped.exe")
    run(["osslsigncode", "remove-signature", "-in", signed, "-out", stripped], check=True)
    if open(stripped, "rb").read() != open(unsigned, "rb").read():
        faults.append("the signed exe without its signature differs from the unsigned release")
    return faults


def password_faults(calls):
    faults = []
    for call in calls:
        if any(PASSWORD in arg for arg in call["args"]):
            faults.append(f"the password stood on the command line of {call['name']}")
        if any(mode != "0o600" for mode in call["files"].values()):
            faults.append(f"{call['name']} was given a password file of mode {call['files']}")
    leaked = sorted({call["name"] for call in calls if any(PASSWORD in value for value in call["env"].values())})
    if leaked:
        faults.append(f"the password was in the environment of {', '.join(leaked)}")
    for name in ("openssl", "osslsigncode"):
        if not any(call["name"] == name and call["files"] for call in calls):
            faults.append(f"{name} was not given the password in a file")
    return faults


def version_faults(output, source_dir):
    """The release must name the libjpeg-turbo source, the compiler and the signer it used."""
    with open(glob.glob(os.path.join(source_dir, "build", "deps", "src", "libjpeg-turbo_*.dsc"))[0]) as dsc:
        libjpeg = next(line.split()[1] for line in dsc if line.startswith("Version:"))
    def compiler(name, package):
        version = run([name, "-dumpfullversion"], check=True).stdout.strip()
        return f"{name} {version} ({package} {run(['dpkg-query', '-W', '-f', '${Version}', package]).stdout})"
    signer = run(["osslsigncode", "--version"], check=True).stdout.splitlines()[0]
    # libjpeg's lines come from the stamp that decides when bootstrap rebuilds it.
    expected = [f"libjpeg-turbo {libjpeg}",
                "built by " + compiler("i686-w64-mingw32-gcc-posix", "gcc-mingw-w64-i686-posix"),
                compiler("i686-w64-mingw32-g++-posix", "g++-mingw-w64-i686-posix"), signer]
    return [f"the release does not say \"{line}\":\n{output}" for line in expected if line not in output]


def copy_checkout(source_dir, checkout):
    """A git checkout of the files of `source_dir` (committed or not) at `checkout`, with its libjpeg."""
    files = run(["git", "-C", source_dir, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                check=True).stdout.split("\0")
    for name in filter(None, files):
        if os.path.isfile(os.path.join(source_dir, name)):
            os.makedirs(os.path.dirname(os.path.join(checkout, name)), exist_ok=True)
            shutil.copy2(os.path.join(source_dir, name), os.path.join(checkout, name))
    os.makedirs(os.path.join(checkout, "build"))
    os.symlink(os.path.join(source_dir, "build", "deps"), os.path.join(checkout, "build", "deps"))
    git = ["git", "-C", checkout, "-c", "user.name=Release Test", "-c", "user.email=release-test@example.net"]
    for args in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "copy"]):
        run(git + args, check=True)


def out_faults(release, source_dir, work, version):
    """--out folders that the release must refuse, in a copy of the checkout so that a release that does not refuse
    takes nothing but the copy. Every file under the copy's parent must stay."""
    outer = os.path.join(work, "outer")
    checkout = os.path.join(outer, "checkout")
    copy_checkout(source_dir, checkout)
    stray = os.path.join(outer, "stray")
    shutil.copytree(os.path.join(work, "unsigned"), stray)
    with open(os.path.join(stray, "notes.txt"), "w") as notes:
        notes.write("not part of a release\n")
    holding = "is this checkout or holds it"
    # What --out is, from where, and a piece of the refusal the user must see.
    cases = [
        (".", checkout, holding),
        ("..", checkout, holding),
        (outer, work, holding),
        (os.path.join("tests", ".."), checkout, holding),
        (stray, work, "holds \"notes.txt\", so it is not an earlier release"),
        (os.path.join(stray, "notes.txt"), work, "is not a folder"),
    ]
    faults = []
    script = os.path.join(checkout, "scripts", "release")
    for out, cwd, message in cases:
        if not os.path.exists(script):
            faults.append(f"{checkout} is gone: an earlier --out took it")
            break
        before = contents(outer)
        code, output = release(script, "--support-address", ADDRESS, "--out", out, cwd=cwd)
        if code == 0 or message not in output or "nothing deleted" not in output:
            faults.append(f"--out {out} from {cwd}: exit {code}, expected a refusal that says {message!r}:\n{output}")
        if contents(outer) != before or sorted(os.listdir(outer)) != ["checkout", "stray"]:
            faults.append(f"--out {out} from {cwd}: files under {outer} changed")
    return faults


def bootstrap_faults(work):
    """scripts/bootstrap against an archive that serves another libjpeg-turbo: it must stop and say so, and download
    nothing. apt-get and apt-cache are stand-ins, so nothing is fetched."""
    checkout = os.path.join(work, "bootstrap")
    bin_dir = os.path.join(checkout, "bin")
    os.makedirs(bin_dir)
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"),
                    os.path.join(checkout, "scripts"))
    log = os.path.join(checkout, "apt-get.log")
    shim(os.path.join(bin_dir, "apt-get"), f"#!/bin/sh\necho \"$*\" >>{log}\n")
    shim(os.path.join(bin_dir, "apt-cache"), "#!/bin/sh\nprintf 'Package: libjpeg-turbo\\nVersion: 1:3.0.0-1\\n'\n")
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
    result = run([os.path.join(checkout, "scripts", "bootstrap")], env=env)
    faults = []
    message = "the archive serves libjpeg-turbo 1:3.0.0-1, this project expects 1:2.1.5-2"
    if result.returncode == 0 or message not in " ".join(result.stderr.split()):
        faults.append(f"bootstrap with another libjpeg-turbo in the archive: exit {result.returncode}, expected a "
                      f"failure that says {message!r}:\n{result.stdout}{result.stderr}")
    if os.path.exists(log) and "source" in open(log).read():
        faults.append("bootstrap downloaded a libjpeg-turbo source it does not expect")
    return faults


def check(source_dir, work, version):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    pkcs12, no_key, ca = make_certificates(work)
    release = Releaser(work)
    script = os.path.join(source_dir, "scripts", "release")
    commit_time = int(run(["git", "-C", source_dir, "log", "-1", "--format=%ct", "HEAD"], check=True).stdout)
    faults = []

    unsigned, signed = os.path.join(work, "unsigned"), os.path.join(work, "signed")
    code, output = release(script, "--support-address", ADDRESS, "--out", unsigned)
    if code != 0:
        return [f"the unsigned release failed ({code}):\n{output}"]
    faults += release_faults(unsigned, version)
    signing = ["--support-address", ADDRESS, "--pkcs12", pkcs12]
    code, output = release(script, *signing, "--out", signed, password=PASSWORD)
    if code != 0:
        return faults + [f"the signed release failed ({code}):\n{output}"]
    faults += release_faults(signed, version)
    faults += signature_faults(os.path.join(signed, "KestrovRepair.exe"), os.path.join(unsigned, "KestrovRepair.exe"),
                               ca, commit_time, work)
    faults += version_faults(output, source_dir)

    # The same release again, under another umask: the same bytes.
    again = os.path.join(work, "signed-again")
    code, output = release(script, *signing, "--out", again, password=PASSWORD, umask=0o077)
    if code != 0:
        faults.append(f"the second signed release failed ({code}):\n{output}")
    else:
        for name in sorted(os.listdir(signed)):
            if sha256(os.path.join(signed, name)) != sha256(os.path.join(again, name)):
                faults.append(f"two signed releases of one commit differ in {name}")
    faults += password_faults(release.calls())

    # Time-stamped by a TSA of the test's own, into a folder that holds an earlier release, which it replaces.
    stamped = os.path.join(work, "time-stamped")
    shutil.copytree(unsigned, stamped)
    with TimeStampAuthority(work) as tsa:
        code, output = release(script, *signing, "--timestamp", tsa.url, "--out", stamped, password=PASSWORD)
    if code != 0:
        faults.append(f"the time-stamped release failed ({code}):\n{output}")
    else:
        faults += release_faults(stamped, version)
        verify = run(["osslsigncode", "verify", "-CAfile", ca, "-TSA-CAfile", ca, "-in",
                      os.path.join(stamped, "KestrovRepair.exe")])
        print(verify.stdout)
        # osslsigncode 2.5 names the time-stamp's signer by its serial number only.
        tsa_serial = run(["openssl", "x509", "-in", os.path.join(work, "tsa.pem"), "-noout", "-serial"],
                         check=True).stdout.strip().split("=")[1]
        if (verify.returncode != 0 or tsa.requests != 1 or "Timestamp Server Signature verification: ok"
                not in verify.stdout or tsa_serial not in verify.stdout):
            faults.append(f"the time-stamped signature ({tsa.requests} requests to the TSA) does not verify with the "
                          f"test TSA's time-stamp:\n{verify.stdout}{verify.stderr}")

    # Each refusal: what it is, its arguments, password and stand-ins, and a piece of the message the user must see.
    # The out folder holds an older release, which must stay as it was, with no partial one beside it.
    tampering = os.path.join(work, "tampering")
    os.makedirs(tampering)
    shim(os.path.join(tampering, "osslsigncode"), TAMPERING_SIGNER.format(real=shutil.which("osslsigncode")))
    good = ["--support-address", ADDRESS]
    refusals = [
        ("a wrong password", signing, "not the password", None, "wrong password"),
        ("no password", signing, None, None, "set KESTROV_SIGN_PASSWORD"),
        ("a certificate without its key", [*good, "--pkcs12", no_key], PASSWORD, None, "signing failed"),
        ("a signer that changes a byte", signing, PASSWORD, tampering, "more than the build plus a signature"),
        ("an http address", ["--support-address", "http://release-test.kestrov.cn/kestrov"], None, None,
         "must be https://"),
        ("the placeholder", ["--support-address", "https://Feiyuan-Sim.example/kestrov"], None, None, "placeholder"),
        ("a reserved name", ["--support-address", "https://kestrov.test/kestrov"], None, None, "reserved domain"),
        ("an example domain", ["--support-address", "https://Kestrov.Example.COM/kestrov"], None, None,
         "reserved domain"),
    ]
    older = os.path.join(work, "older")
    for what, args, password, first_on_path, message in refusals:
        shutil.rmtree(older, ignore_errors=True)
        shutil.copytree(unsigned, older)
        before = contents(older)
        code, output = release(script, *args, "--out", older, password=password, first_on_path=first_on_path)
        if code == 0 or message not in " ".join(output.split()):
            faults.append(f"{what}: exit {code}, expected a failure that says {message!r}:\n{output}")
        if contents(older) != before or [name for name in os.listdir(work) if name.startswith("older.")]:
            faults.append(f"{what}: the release folder was touched")

    faults += out_faults(release, source_dir, work, version)
    faults += bootstrap_faults(work)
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
        print("release script: unsigned, signed and time-stamped releases as expected; the signature verifies, "
              "carries SHA-256, no program name, the address and the commit's time, comes off to give the unsigned "
              "exe, and is the same in two runs; the password reaches no environment; refusals write and delete "
              "nothing")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
