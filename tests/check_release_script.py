# Runs scripts/release on the host with a throw-away CA, code-signing certificate and time-stamp authority, and checks
# what it writes.
"""Usage: check_release_script.py SOURCE_DIR WORK_DIR VERSION

Makes a root CA, an intermediate CA, a code-signing certificate the
intermediate issued and a time-stamp authority's certificate with openssl in
WORK_DIR, and a SoftHSM token of its own that holds the key of a second
code-signing certificate, then runs SOURCE_DIR/scripts/release: unsigned into
WORK_DIR/unsigned, signed into WORK_DIR/signed (left there for the tests that
start the signed exe), signed on the token, each signed form again under strace
in another time zone with zip options and the secret exported under the names
the script keeps it in, signed with a legacy-encrypted PKCS#12 file as Windows
exports it (its right and a wrong password, traced), time-stamped by a TSA of
its own on 127.0.0.1, with a signer that changes a byte, with a folder or a
link put at --out while it runs and a file written into it while it builds,
with --out folders it must not replace, and with settings it must refuse.
Checks the files of each release, readable by all whatever the umask, the zip's
headers read from its bytes; the signature, decoded: SHA-256, no program name
(the elevation prompt then shows the exe's description), the support address,
the commit's time; that it verifies and comes off to give the unsigned exe byte
for byte; that two signed runs give the same bytes; that the password and the
PIN never stand on a command line, stay on disk or reach a started program's
environment; that the release names the versions it used; that a refused
release writes and deletes nothing. Also runs scripts/bootstrap against an
archive that serves another libjpeg-turbo, and a release of a checkout with a
touched file, which must leave its git index as it was. Exits 1 with one line
per fault.
"""
import glob
import hashlib
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import threading
import time
import zipfile

import pefile
from asn1crypto import cms, core

ADDRESS = "https://release-test.kestrov.cn/kestrov"
PASSWORD = "throw-away pass phrase"
# Long enough that no other string an execve carries holds it by chance.
PIN = "throw-away token PIN 7391"
# Besides KESTROV_SIGN_PASSWORD, the names a caller may have exported the secret under: two that callers often use,
# and those the script itself keeps it in.
SECRET_NAMES = ("password", "pin", "secret", "secret_set")
SOFTHSM_MODULE = "/usr/lib/softhsm/libsofthsm2.so"
TOKEN_LABEL = "Kestrov Release Test"
TOKEN_KEY = "pkcs11:token=Kestrov%20Release%20Test;object=publisher;type=private"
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
    """A root CA, an intermediate CA it issued, the code-signing certificate the intermediate issued, and a time-stamp
    authority's certificate the root issued: the PKCS#12 file of the code-signing certificate, its key and the chain
    under PASSWORD, twice: with OpenSSL 3's encryption, and with the legacy one (RC2 and 3DES) that Windows and many
    CAs export and that OpenSSL 3 opens only with -legacy; one of the certificate alone, and the root's certificate.
    The TSA's certificate and key stay as tsa.pem and tsa.key.

    A signature orders its certificates by their bytes; the intermediate names a CRL of its own and the root has the
    shortest names, so the publisher's certificate stands between the two, neither first nor last, as is the case
    for many real chains."""
    def openssl(*args):
        run(["openssl", *args], cwd=work, check=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Kestrov Release Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, subject, issuer, extensions in (
            ("intermediate", "Kestrov Release Test Intermediate CA", "ca",
             "basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n"
             "crlDistributionPoints=URI:http://crl.release-test.kestrov.cn/"
             "release-test-code-signing-intermediate.crl\n"),
            ("signer", "Kestrov Release Test Publisher", "intermediate",
             "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n"),
            ("tsa", "Kestrov Release Test TSA", "ca",
             "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
             "extendedKeyUsage=critical,timeStamping\n")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr",
                "-subj", f"/CN={subject}")
        with open(os.path.join(work, f"{name}.ext"), "w") as ext:
            ext.write(extensions)
        openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{issuer}.pem", "-CAkey", f"{issuer}.key",
                "-CAcreateserial", "-out", f"{name}.pem", "-days", "2", "-extfile", f"{name}.ext")
    with open(os.path.join(work, "signer-chain.pem"), "w") as chain:
        for name in ("intermediate", "ca"):
            with open(os.path.join(work, f"{name}.pem")) as part:
                chain.write(part.read())
    with_password = dict(os.environ, KESTROV_TEST_PASSWORD=PASSWORD)
    for name, encryption in (("signer.p12", []), ("legacy.p12", ["-legacy"])):
        run(["openssl", "pkcs12", "-export", *encryption, "-inkey", "signer.key", "-in", "signer.pem",
             "-certfile", "signer-chain.pem", "-out", name, "-passout", "env:KESTROV_TEST_PASSWORD"],
            cwd=work, check=True, env=with_password)
    # The same certificate without its key: the password opens it, and signing fails only once the build is done.
    run(["openssl", "pkcs12", "-export", "-nokeys", "-in", "signer.pem", "-out", "no-key.p12",
         "-passout", "env:KESTROV_TEST_PASSWORD"], cwd=work, check=True, env=with_password)
    return [os.path.join(work, name) for name in ("signer.p12", "legacy.p12", "no-key.p12", "ca.pem")]


def make_token(work):
    """A SoftHSM token in a folder of the test's own (SOFTHSM2_CONF, set for every release the test runs), holding the
    key of a code-signing certificate from the CA of make_certificates, imported under TOKEN_KEY; the key's file is
    removed once imported, so the release can only reach it through the token. Returns the PEM chain: the
    certificate, then the CA's."""
    store = os.path.join(work, "token-store")
    os.makedirs(store)
    config = os.path.join(work, "softhsm2.conf")
    with open(config, "w") as f:
        f.write(f"directories.tokendir = {store}\nobjectstore.backend = file\nlog.level = ERROR\n")
    os.environ["SOFTHSM2_CONF"] = config
    def openssl(*args):
        run(["openssl", *args], cwd=work, check=True)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "token.key", "-out", "token.csr",
            "-subj", "/CN=Kestrov Release Test Token Publisher")
    openssl("x509", "-req", "-in", "token.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "token.pem", "-days", "2", "-extfile", "signer.ext")
    run(["softhsm2-util", "--init-token", "--free", "--label", TOKEN_LABEL, "--so-pin", "so " + PIN, "--pin", PIN],
        check=True)
    run(["softhsm2-util", "--import", os.path.join(work, "token.key"), "--token", TOKEN_LABEL, "--label", "publisher",
         "--id", "01", "--pin", PIN], check=True)
    os.remove(os.path.join(work, "token.key"))
    chain = os.path.join(work, "token-chain.pem")
    with open(chain, "w") as f:
        for name in ("token.pem", "ca.pem"):
            with open(os.path.join(work, name)) as part:
                f.write(part.read())
    return chain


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

    def __call__(self, script, *args, password=None, first_on_path=None, umask=0o022, cwd=None, env=None,
                 trace=None):
        """Runs the release with `env` added to the environment; with `trace`, under strace, which writes every
        execve of it and its children, with their arguments and environments, to that file."""
        path = os.pathsep.join([*([first_on_path] if first_on_path else []), self.bin, os.environ["PATH"]])
        environment = {name: value for name, value in os.environ.items() if "proxy" not in name.lower()}
        environment.update(PATH=path, TMPDIR=self.tmp, no_proxy="*", **(env or {}))
        environment.pop("KESTROV_SIGN_PASSWORD", None)
        if password is not None:
            environment["KESTROV_SIGN_PASSWORD"] = password
        tracing = ["strace", "-f", "--seccomp-bpf", "-v", "-s", "4096", "-e", "trace=execve", "-o", trace]
        result = run([*(tracing if trace else []), script, *args], env=environment, umask=umask, cwd=cwd)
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


def release_faults(out, version, commit_time):
    """What is wrong with the files of the release in `out`, made from a commit of `commit_time`."""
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
    # Published by a copy that keeps modes (rsync -a, scp -p): readable by everyone, whatever the publisher's umask.
    modes = {name: oct(os.stat(os.path.join(out, name)).st_mode & 0o7777) for name in ["", *os.listdir(out)]}
    expected_modes = {name: oct(0o644 if name else 0o755) for name in modes}
    if modes != expected_modes:
        faults.append(f"the release folder and its files have the modes {modes}, expected {expected_modes}")
    faults += zip_entry_faults(os.path.join(out, zip_name), commit_time)
    return faults


def zip_entry_faults(path, commit_time):
    """What in the zip's entries depends on who made it, where and when: an extra field in a local or central header
    (UT holds the times the maker's file system gave the exe, its last access among them; ux and Ux the maker's user
    and group ids), a mode other than a plain file's 0644, or a time other than the commit's in UTC (a zip's entry
    holds a local time with no zone, to two seconds). Read from the zip's bytes."""
    with open(path, "rb") as f:
        data = f.read()
    faults = []
    with zipfile.ZipFile(path) as archive:
        for entry in archive.infolist():
            # A local header: signature, 22 bytes, the name's and the extra field's lengths.
            local = data[entry.header_offset:entry.header_offset + 30]
            if local[:4] != b"PK\x03\x04":
                faults.append(f"{entry.filename}: no local header at {entry.header_offset}")
                continue
            name_length, local_extra = struct.unpack("<HH", local[26:30])
            if local_extra or entry.extra:
                extra = data[entry.header_offset + 30 + name_length:][:local_extra]
                faults.append(f"{entry.filename}: extra fields {extra!r} (local) and {entry.extra!r} (central), "
                              "expected none")
            expected_time = time.gmtime(commit_time - commit_time % 2)[:6]
            if entry.date_time != expected_time:
                faults.append(f"{entry.filename}: time {entry.date_time}, expected the commit's in UTC, {expected_time}")
            if entry.create_system != 3 or entry.external_attr >> 16 != 0o100644:
                faults.append(f"{entry.filename}: mode {oct(entry.external_attr >> 16)} from system "
                              f"{entry.create_system}, expected 0o100644 from Unix (3)")
    return faults


def signed_data(signed):
    """The PKCS#7 SignedData of the file's Authenticode signature, read from the certificate table as Windows reads
    it."""
    pe = pefile.PE(signed, fast_load=True)
    table = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    data = pe.__data__[table.VirtualAddress:table.VirtualAddress + table.Size]
    length = int.from_bytes(data[:4], "little")  # WIN_CERTIFICATE: length, revision, type, then the PKCS#7
    return cms.ContentInfo.load(bytes(data[8:length]))["content"]


def signed_attributes(signed):
    """{attribute type: first value} of the signer of the file's Authenticode signature."""
    signer = signed_data(signed)["signer_infos"][0]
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
    # osslsigncode leaves the whole attribute out when it has neither a name nor a URL.
    opus = SpcSpOpusInfo.load(attributes[SPC_SP_OPUS_INFO].dump()) if SPC_SP_OPUS_INFO in attributes \
        else SpcSpOpusInfo()
    name = opus["programName"]
    if not isinstance(name, core.Void):
        faults.append(f"the signature carries a program name, {name.name} {name.chosen.contents!r}: the elevation "
                      "prompt would show it instead of the exe's description")
    more_info = opus["moreInfo"]
    if isinstance(more_info, core.Void):
        faults.append("the signature carries no URL, expected the support address")
    elif more_info.name != "url" or more_info.chosen.native != ADDRESS:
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
    stripped = os.path.join(work, f"{os.path.basename(os.path.dirname(signed))}-stripped.exe")
    run(["osslsigncode", "remove-signature", "-in", signed, "-out", stripped], check=True)
    if open(stripped, "rb").read() != open(unsigned, "rb").read():
        faults.append("the signed exe without its signature differs from the unsigned release")
    return faults


def password_faults(calls):
    faults = []
    for call in calls:
        for secret in (PASSWORD, PIN):
            if any(secret in arg for arg in call["args"]):
                faults.append(f"the secret {secret!r} stood on the command line of {call['name']}")
        if any(mode != "0o600" for mode in call["files"].values()):
            faults.append(f"{call['name']} was given a password file of mode {call['files']}")
    for secret in (PASSWORD, PIN):
        leaked = sorted({call["name"] for call in calls if any(secret in value for value in call["env"].values())})
        if leaked:
            faults.append(f"the secret {secret!r} was in the environment of {', '.join(leaked)}")
    for name in ("openssl", "osslsigncode"):
        if not any(call["name"] == name and call["files"] for call in calls):
            faults.append(f"{name} was not given the password in a file")
    return faults


def traced_calls(trace, program, argument):
    """The execve calls in strace's `trace` that start `program` (by its file's name) with `argument`."""
    with open(trace) as f:
        return [line for line in f if "execve(" in line and len(line.split('"')) > 1
                and os.path.basename(line.split('"')[1]) == program and f'"{argument}"' in line]


def traced_secret_faults(trace, script, secret):
    """The execve calls in strace's `trace` of a release that carry `secret` in their arguments or environment, but
    the release's own start: those of its first process that name the script (the kernel's, then env's for bash)."""
    with open(trace) as f:
        calls = [line for line in f if "execve(" in line]
    if not calls:
        return [f"strace saw no program start in {trace}"]
    first = calls[0].split()[0]
    leaked = [line.split('"')[1] for line in calls
              if secret in line and not (line.split()[0] == first and script in line)]
    if not leaked:
        return []
    names = sorted({os.path.basename(path) for path in leaked})
    return [f"the secret {secret!r} reached {len(leaked)} started programs, among them {', '.join(names[:12])}"]


def toolchain_lines(source_dir):
    """What a release names as the build's makers: the libjpeg-turbo source and its compiler, the tool's compiler, each
    with its Debian package, and cmake."""
    with open(glob.glob(os.path.join(source_dir, "build", "deps", "src", "libjpeg-turbo_*.dsc"))[0]) as dsc:
        libjpeg = next(line.split()[1] for line in dsc if line.startswith("Version:"))
    def compiler(name, package):
        version = run([name, "-dumpfullversion"], check=True).stdout.strip()
        return f"{name} {version} ({package} {run(['dpkg-query', '-W', '-f', '${Version}', package]).stdout})"
    # libjpeg's lines come from the stamp that decides when bootstrap rebuilds it.
    return [f"libjpeg-turbo {libjpeg}",
            "built by " + compiler("i686-w64-mingw32-gcc-posix", "gcc-mingw-w64-i686-posix"),
            compiler("i686-w64-mingw32-g++-posix", "g++-mingw-w64-i686-posix"),
            run(["cmake", "--version"], check=True).stdout.splitlines()[0]]


def version_faults(output, source_dir):
    """The release must name the libjpeg-turbo source, the compiler and the signer it used."""
    signer = run(["osslsigncode", "--version"], check=True).stdout.splitlines()[0]
    expected = toolchain_lines(source_dir) + [signer]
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
    earlier = os.path.join(outer, "earlier")
    shutil.copytree(os.path.join(work, "unsigned"), earlier)
    # Links from outside the copy's parent: to the checkout, to the parent, and to a folder that looks like a release.
    links = {name: os.path.join(work, f"{name}-link") for name in ("checkout", "outer", "earlier")}
    for name, target in (("checkout", checkout), ("outer", outer), ("earlier", earlier)):
        os.symlink(target, links[name])
    holding = "is this checkout or holds it"
    script = os.path.join(checkout, "scripts", "release")
    # What --out is, from where, the script as started, and a piece of the refusal the user must see.
    cases = [
        (".", checkout, script, holding),
        ("..", checkout, script, holding),
        (outer, work, script, holding),
        (os.path.join("tests", ".."), checkout, script, holding),
        (stray, work, script, "holds \"notes.txt\", so it is not an earlier release"),
        (os.path.join(stray, "notes.txt"), work, script, "is not a folder"),
        (".", checkout, os.path.join(links["checkout"], "scripts", "release"), holding),
        (os.path.join(links["outer"], "checkout"), work, script, holding),
        (links["earlier"], work, script, "is a link"),
    ]
    faults = []
    for out, cwd, started, message in cases:
        if not os.path.exists(script):
            faults.append(f"{checkout} is gone: an earlier --out took it")
            break
        before = contents(outer)
        code, output = release(started, "--support-address", ADDRESS, "--out", out, cwd=cwd)
        if code == 0 or message not in output or "nothing deleted" not in output:
            faults.append(f"--out {out} from {cwd} by {started}: exit {code}, expected a refusal that says "
                          f"{message!r}:\n{output}")
        if contents(outer) != before or sorted(os.listdir(outer)) != ["checkout", "earlier", "stray"]:
            faults.append(f"--out {out} from {cwd} by {started}: files under {outer} changed")
    return faults


# A stand-in for mv that changes what the release is about to move, right before the move: it puts a folder of its
# own where the release goes, or a link to a victim's folder in place of the earlier release that is moved aside.
RACING_MV = """#!/usr/bin/python3
import os, sys
args = sys.argv[1:]
source, destination = args[-2:] if len(args) >= 2 else (None, None)
if {what!r} == "folder" and ".partial." in (source or ""):
    os.makedirs(destination)
    with open(os.path.join(destination, "intruder.txt"), "w") as f:
        f.write("made while the release ran\\n")
if {what!r} == "link" and ".old." in (destination or ""):
    os.rename(source, {moved!r})
    os.symlink({victim!r}, source)
os.execv({real!r}, [{real!r}, *args])
"""


# A stand-in for cmake that, as the build starts, writes a file of the user's into the --out folder, which holds an
# earlier release: the release must see it and leave both where they are.
WRITING_CMAKE = """#!/usr/bin/python3
import os, sys
if "--build" in sys.argv:
    with open({note!r}, "w") as f:
        f.write("written while the release built\\n")
os.execv({real!r}, [{real!r}, *sys.argv[1:]])
"""


def build_race_faults(release, script, work, unsigned):
    """A release whose --out gets a file of the user's while it builds: the check right before the swap must stop
    it, before anything is moved."""
    writer, out = os.path.join(work, "writing-cmake"), os.path.join(work, "written-during-build")
    os.makedirs(writer)
    note = os.path.join(out, "notes.txt")
    shim(os.path.join(writer, "cmake"), WRITING_CMAKE.format(note=note, real=shutil.which("cmake")))
    shutil.copytree(unsigned, out)
    before = contents(out)
    code, output = release(script, "--support-address", ADDRESS, "--out", out, first_on_path=writer)
    faults = []
    message = 'holds "notes.txt", so it is not an earlier release'
    if code == 0 or message not in " ".join(output.split()) or not os.path.exists(note):
        faults.append(f"a file written into --out during the build: exit {code}, expected a failure that says "
                      f"{message!r}:\n{output}")
    after = contents(out)
    after.pop("notes.txt", None)
    if after != before or not os.path.exists(note) or open(note).read() != "written while the release built\n":
        faults.append(f"a file written into --out during the build: {out} now holds {sorted(os.listdir(out))}, "
                      "expected the earlier release and the file, as they were")
    left = [name for name in os.listdir(work) if name.startswith("written-during-build.")]
    if left:
        faults.append(f"a file written into --out during the build: {left} left beside it")
    return faults


def index_faults(release, source_dir, work):
    """A release from a checkout whose tracked file is only touched (its time changed, its bytes not) leaves the
    checkout's git index as it was: a git status that refreshed it would rewrite it, holding index.lock, and a git
    command the user runs meanwhile would fail on that lock."""
    checkout = os.path.join(work, "index-checkout")
    copy_checkout(source_dir, checkout)
    readme, index = os.path.join(checkout, "README.md"), os.path.join(checkout, ".git", "index")
    touched = os.stat(readme).st_mtime - 100
    os.utime(readme, (touched, touched))
    before = os.stat(index)
    code, output = release(os.path.join(checkout, "scripts", "release"), "--support-address", ADDRESS,
                           "--out", os.path.join(work, "index-release"))
    after = os.stat(index)
    faults = []
    if code != 0:
        faults.append(f"the release of a checkout with a touched file failed ({code}):\n{output}")
    if (after.st_ino, after.st_mtime_ns, after.st_size) != (before.st_ino, before.st_mtime_ns, before.st_size):
        faults.append("the release of a checkout with a touched file rewrote the checkout's .git/index")
    return faults


def race_faults(release, script, work, unsigned):
    """Releases whose --out changes under them between the last check and the move: a folder made at --out must
    make the move fail, not receive the release; a link in place of the earlier release must not lead the removal
    of that release's files into the folder it points to."""
    faults = []
    victim = os.path.join(work, "victim")
    shutil.copytree(unsigned, victim)
    for what in ("folder", "link"):
        racer = os.path.join(work, f"racing-{what}")
        os.makedirs(racer)
        out, moved = os.path.join(work, f"raced-{what}"), os.path.join(work, f"raced-{what}-moved")
        shim(os.path.join(racer, "mv"), RACING_MV.format(what=what, moved=moved, victim=victim,
                                                           real=shutil.which("mv")))
        if what == "link":
            shutil.copytree(unsigned, out)
        before = contents(victim)
        code, output = release(script, "--support-address", ADDRESS, "--out", out, first_on_path=racer)
        message = {"folder": "cannot move the release", "link": "nothing removed from it"}[what]
        if code == 0 or message not in " ".join(output.split()):
            faults.append(f"a {what} put at --out during the release: exit {code}, expected a failure that says "
                          f"{message!r}:\n{output}")
        if what == "folder" and os.listdir(out) != ["intruder.txt"]:
            faults.append(f"a folder put at --out during the release now holds {sorted(os.listdir(out))}")
        if contents(victim) != before:
            faults.append(f"a {what} put at --out during the release: files of the folder a link led to changed")
        left = [name for name in os.listdir(work) if name.startswith(f"raced-{what}.")]
        if left and what == "folder":
            faults.append(f"a folder put at --out during the release: {left} left beside it")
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
    pkcs12, legacy, no_key, ca = make_certificates(work)
    release = Releaser(work)
    script = os.path.join(source_dir, "scripts", "release")
    commit_time = int(run(["git", "-C", source_dir, "log", "-1", "--format=%ct", "HEAD"], check=True).stdout)
    faults = []

    unsigned, signed = os.path.join(work, "unsigned"), os.path.join(work, "signed")
    code, output = release(script, "--support-address", ADDRESS, "--out", unsigned)
    if code != 0:
        return [f"the unsigned release failed ({code}):\n{output}"]
    faults += release_faults(unsigned, version, commit_time)
    signing = ["--support-address", ADDRESS, "--pkcs12", pkcs12]
    code, output = release(script, *signing, "--out", signed, password=PASSWORD)
    if code != 0:
        return faults + [f"the signed release failed ({code}):\n{output}"]
    faults += release_faults(signed, version, commit_time)
    faults += signature_faults(os.path.join(signed, "KestrovRepair.exe"), os.path.join(unsigned, "KestrovRepair.exe"),
                               ca, commit_time, work)
    faults += version_faults(output, source_dir)

    # The same release again, signed on the token, then each signed form once more under another umask and time zone,
    # with zip options in the environment (zip takes ZIPOPT, or ZIP when there is none), with the caller's variables
    # of the names the script keeps the secret in exported, and with bash's trace exported (SHELLOPTS), which would
    # print the secret as the script reads it: the same bytes, and the secret in no program
    # the release starts, whatever it is started by. The legacy PKCS#12 file holds the same key and chain, so it signs
    # the same bytes; its wrong password goes the same way as the right one, through openssl's second try.
    chain = make_token(work)
    token_signing = ["--support-address", ADDRESS, "--pkcs11-module", SOFTHSM_MODULE, "--pkcs11-key", TOKEN_KEY,
                     "--certs", chain]
    token = os.path.join(work, "token-signed")
    code, output = release(script, *token_signing, "--out", token, password=PIN)
    if code != 0:
        faults.append(f"the release signed on the token failed ({code}):\n{output}")
    else:
        faults += release_faults(token, version, commit_time)
        faults += signature_faults(os.path.join(token, "KestrovRepair.exe"),
                                   os.path.join(unsigned, "KestrovRepair.exe"), ca, commit_time, work)
        engine = run(["dpkg-query", "-W", "-f", "${Package} ${Version}", "libengine-pkcs11-openssl"]).stdout
        if engine not in output:
            faults.append(f"the release signed on the token does not say \"{engine}\":\n{output}")
    legacy_signing = ["--support-address", ADDRESS, "--pkcs12", legacy]
    # Its name (and folder), its arguments, the secret, the release whose bytes it must give or else a piece of the
    # refusal it must say, and zip's option variable.
    traced = [
        ("signed-again", signing, PASSWORD, signed, "ZIPOPT"),
        ("token-signed-again", token_signing, PIN, token, "ZIP"),
        ("legacy-signed", legacy_signing, PASSWORD, signed, "ZIP"),
        ("legacy-wrong-password", legacy_signing, "not the legacy file's pass phrase 5128", "a wrong password?",
         "ZIPOPT"),
    ]
    for name, args, secret, expected, zip_option in traced:
        out, trace = os.path.join(work, name), os.path.join(work, f"{name}.strace")
        code, output = release(script, *args, "--out", out, password=secret, umask=0o077, trace=trace,
                               env={"TZ": "Asia/Shanghai", zip_option: "-0", "SHELLOPTS": "xtrace",
                                    **{variable: secret for variable in SECRET_NAMES}})
        faults += traced_secret_faults(trace, script, secret)
        if secret in output:
            faults.append(f"{name}: the secret stands in what the release printed")
        if args is legacy_signing and not traced_calls(trace, "openssl", "-legacy"):
            faults.append(f"{name}: openssl never opened {legacy} with -legacy, so its way was not traced")
        if not os.path.isabs(expected):
            if code == 0 or expected not in " ".join(output.split()) or os.path.exists(out):
                faults.append(f"{name}: exit {code}, expected a refusal that says {expected!r} and writes nothing:"
                              f"\n{output}")
            continue
        if code != 0:
            faults.append(f"{name} failed ({code}):\n{output}")
            continue
        faults += release_faults(out, version, commit_time)
        for file in sorted(os.listdir(expected)):
            if sha256(os.path.join(expected, file)) != sha256(os.path.join(out, file)):
                faults.append(f"{name} and {os.path.basename(expected)}, of one commit, differ in {file}")
        print(f"{name}: KestrovRepair.exe {sha256(os.path.join(out, 'KestrovRepair.exe'))}, "
              f"{os.path.basename(expected)} {sha256(os.path.join(expected, 'KestrovRepair.exe'))}")
    faults += password_faults(release.calls())

    # Time-stamped by a TSA of the test's own, into a folder that holds an earlier release, which it replaces.
    stamped = os.path.join(work, "time-stamped")
    shutil.copytree(unsigned, stamped)
    with TimeStampAuthority(work) as tsa:
        code, output = release(script, *signing, "--timestamp", tsa.url, "--out", stamped, password=PASSWORD)
    if code != 0:
        faults.append(f"the time-stamped release failed ({code}):\n{output}")
    else:
        faults += release_faults(stamped, version, commit_time)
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
    missing_key = TOKEN_KEY.replace("object=publisher", "object=nothing")
    refusals = [
        ("--timestamp without a key", [*good, "--timestamp", "http://127.0.0.1:9/"], None, None,
         "--timestamp needs a key"),
        ("both forms", [*signing, *token_signing[2:]], PIN, None, "not both"),
        ("no PIN", token_signing, None, None, "set KESTROV_SIGN_PASSWORD"),
        ("a PIN in the URI", [*good, "--pkcs11-module", SOFTHSM_MODULE, "--pkcs11-key", f"{TOKEN_KEY};pin-value=1234",
                              "--certs", chain], PIN, None, "holds the PIN"),
        ("no module", [*good, "--pkcs11-module", os.path.join(work, "none.so"), *token_signing[4:]], PIN, None,
         "no PKCS#11 module at"),
        ("a module that cannot be loaded", [*good, "--pkcs11-module", chain, *token_signing[4:]], PIN, None,
         f"cannot load the PKCS#11 module {chain}"),
        ("a key not on the token", [*token_signing[:5], missing_key, *token_signing[6:]], PIN, None,
         f"no private key at {missing_key}"),
        ("a wrong PIN", token_signing, "not the PIN", None, "refused the PIN"),
        ("a chain without the key's certificate",
         [*token_signing[:-1], os.path.join(work, "ca.pem")], PIN, None, "is that of the key"),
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
    # A token given by halves, refused before anything starts, with what is left out named: each part, and two.
    token_parts = {"--pkcs11-module": SOFTHSM_MODULE, "--pkcs11-key": TOKEN_KEY, "--certs": chain}
    halves = [
        (["--pkcs11-module"], "--certs: --pkcs11-module is missing"),
        (["--pkcs11-key"], "--certs: --pkcs11-key is missing"),
        (["--certs"], "--certs: --certs is missing"),
        (["--pkcs11-module", "--certs"], "--certs: --pkcs11-module and --certs are missing"),
    ]
    at_once = set()
    for left_out, message in halves:
        what = f"a token without {' and '.join(left_out)}"
        given = [part for option, value in token_parts.items() if option not in left_out for part in (option, value)]
        refusals.append((what, [*good, *given, "--timestamp", "http://127.0.0.1:9/"], PIN, None, message))
        at_once.add(what)
    older = os.path.join(work, "older")
    for what, args, password, first_on_path, message in refusals:
        shutil.rmtree(older, ignore_errors=True)
        shutil.copytree(unsigned, older)
        before = contents(older)
        started = len(release.calls())
        code, output = release(script, *args, "--out", older, password=password, first_on_path=first_on_path)
        if code == 0 or message not in " ".join(output.split()):
            faults.append(f"{what}: exit {code}, expected a failure that says {message!r}:\n{output}")
        if what in at_once and len(release.calls()) != started:
            faults.append(f"{what}: refused only after starting {[call['name'] for call in release.calls()[started:]]}")
        if contents(older) != before or [name for name in os.listdir(work) if name.startswith("older.")]:
            faults.append(f"{what}: the release folder was touched")

    faults += out_faults(release, source_dir, work, version)
    faults += race_faults(release, script, work, unsigned)
    faults += build_race_faults(release, script, work, unsigned)
    faults += index_faults(release, source_dir, work)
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
        print("release script: unsigned, signed (PKCS#12 and token) and time-stamped releases as expected; the "
              "signature verifies, carries SHA-256, no program name, the address and the commit's time, comes off to "
              "give the unsigned exe, and is the same in two runs, whatever the time zone and zip options; the "
              "password and the PIN reach no started program; refusals and races write and delete nothing")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
