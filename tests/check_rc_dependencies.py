# Shows that an existing build tree embeds each resource file again once it changed, and the commit it is built from.
"""Usage: check_rc_dependencies.py SOURCE WORK TOOLCHAIN LIBJPEG_PREFIX TESTS...

For each TESTS value (ON or OFF: the tree with or without the tests), a throw-away copy of SOURCE is configured under
WORK as that tree is, with TOOLCHAIN (a file under cmake/) and the libjpeg under LIBJPEG_PREFIX. Then each file an .rc
names is changed in turn: `ninja -n` must name every object compiled from that .rc. The objects that build alone are
built again, and for a file the .rc embeds they must hold the new bytes; the others (those of a test program that
needs the tool linked first) are built once at the start and then only asked, since each change would relink the
tool for them; each changed file then gets its old time back, so that they are asked about the next file alone.
These copies lie inside SOURCE's checkout but are none of their own: their exe names the commit "unknown".

In a copy made a git checkout of its own, configured once as the first TESTS tree: each new commit, and a change to a
tracked file, reach the exe's SourceCommit at the next build, a build without a change links nothing, and no build
writes the checkout's .git/index, not even with a tracked file only touched. The same checkout configured through a
symbolic link to it names its commit too.
"""

import os
import re
import shutil
import subprocess
import sys

# What each .rc embeds as it stands (icon, picture, manifest), and the headers it includes.
EMBEDDED = {
    "resources/app.rc": ["resources/app.ico", "resources/background.jpg", "resources/app.manifest"],
    "tests/helpers/corrupt_picture.rc": [
        "resources/app.ico",
        "tests/helpers/truncated_background.jpg",
        "resources/app.manifest",
    ],
}
INCLUDED = {
    "resources/app.rc": ["resources/resource_ids.h", "actions/publishers.h"],
    "tests/helpers/corrupt_picture.rc": ["resources/resource_ids.h"],
}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(args, cwd):
    done = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit("%s failed (%d):\n%s" % (" ".join(args), done.returncode, done.stdout))
    return done.stdout


def resource_objects(build, source):
    """The objects the tree compiles from an .rc, each with that .rc relative to `source`."""
    objects = {}
    for line in run(["ninja", "-t", "targets", "all"], build).splitlines():
        output, _, rule = line.rpartition(": ")
        if not rule.startswith("RC_COMPILER"):
            continue
        query = run(["ninja", "-t", "query", output], build)
        rc = re.search(r"^\s+input: RC_COMPILER\S*\n\s+(\S+\.rc)$", query, re.M).group(1)
        objects[output] = os.path.relpath(os.path.realpath(os.path.join(build, rc)), source)
    return objects


def dirty_objects(build, objects):
    """The objects a build would compile again."""
    # Should anything rerun CMake first, a dry run would stop at that step.
    run(["ninja", "build.ninja"], build)
    return set(re.findall(r"Building RC object (\S+)", run(["ninja", "-n"] + sorted(objects), build)))


def build(build_dir, objects):
    if objects:
        run(["ninja"] + sorted(objects), build_dir)


def version_value(value):
    """A value of the version block as windres stores it: UTF-16, ended by a NUL."""
    return (value + "\0").encode("utf-16-le")


def check_tree(top, work, toolchain, libjpeg, tests):
    name = "tests " + tests
    root = os.path.join(work, "tests-" + tests)
    shutil.rmtree(root, ignore_errors=True)
    source, tree = os.path.join(root, "source"), os.path.join(root, "build")
    shutil.copytree(top, source, ignore=shutil.ignore_patterns("build", ".git"))
    run(["cmake", "-G", "Ninja", "-S", source, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
         "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake", toolchain),
         "-DKESTROV_LIBJPEG_PREFIX=" + libjpeg, "-DKESTROV_TESTS=" + tests], root)
    objects = resource_objects(tree, source)
    wanted = {"resources/app.rc"} | ({"tests/helpers/corrupt_picture.rc"} if tests == "ON" else set())
    if set(objects.values()) != wanted:
        fail("%s: objects from %s, expected from %s" % (name, sorted(set(objects.values())), sorted(wanted)))
    # An object builds alone when nothing but its own compile stands before it.
    alone = {o for o in objects if len(re.findall(r"^\[\d+/\d+\]", run(["ninja", "-n", o], tree), re.M)) <= 1}
    for output in sorted(objects):
        print("%s: %s from %s%s" % (name, output, objects[output], "" if output in alone else ", asked only"))
    build(tree, objects)
    for output in sorted(objects):
        if objects[output] == "resources/app.rc":
            with open(os.path.join(tree, output), "rb") as f:
                if version_value("unknown") not in f.read():
                    fail("%s: %s, built outside a checkout of its own, does not name the commit unknown" %
                         (name, output))
    stale = dirty_objects(tree, objects)
    if stale:
        fail("%s: built again without a change: %s" % (name, sorted(stale)))

    names = sorted({f for rc in objects.values() for f in EMBEDDED.get(rc, []) + INCLUDED.get(rc, [])})
    for number, changed in enumerate(names):
        path = os.path.join(source, changed)
        before = os.stat(path)
        with open(path, "rb") as f:
            data = f.read()
        embedded = any(changed in EMBEDDED.get(rc, []) for rc in objects.values())
        if embedded:
            # The last bytes of each file lie inside what windres copies as it is: the icon's last mask row, the
            # picture's end, the manifest's last line.
            marker = b"kestrov-new-%04d" % number
            data = data[: -len(marker)] + marker
        else:
            marker = None
            data += b"\n"
        with open(path, "wb") as f:
            f.write(data)
        dirty = dirty_objects(tree, objects)
        build(tree, alone)
        for output, rc in sorted(objects.items()):
            if changed not in EMBEDDED.get(rc, []) + INCLUDED.get(rc, []):
                continue
            if output not in dirty:
                fail("%s: %s changed, %s (from %s) would not be built again" % (name, changed, output, rc))
            elif marker and output in alone:
                with open(os.path.join(tree, output), "rb") as f:
                    if marker not in f.read():
                        fail("%s: %s does not hold the new bytes of %s" % (name, output, changed))
        # The objects only asked were not built again, and would stay out of date for every later file: with its
        # old time back, this file leaves them up to date, so each file is asked about alone.
        os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
        stale = dirty_objects(tree, objects)
        if stale:
            sys.exit("%s: still out of date after %s got its old time back: %s" % (name, changed, sorted(stale)))
    print("%s: %d files changed in turn" % (name, len(names)))


def check_commit(top, work, toolchain, libjpeg, tests):
    name = "commits, tests " + tests
    root = os.path.join(work, "commits")
    shutil.rmtree(root, ignore_errors=True)
    source, tree = os.path.join(root, "source"), os.path.join(root, "build")
    shutil.copytree(top, source, ignore=shutil.ignore_patterns("build", ".git"))
    git = ["git", "-C", source, "-c", "user.name=Build Test", "-c", "user.email=build-test@kestrov.net"]
    run(git + ["init", "-q"], root)
    run(git + ["add", "-A"], root)
    run(git + ["commit", "-q", "-m", "first"], root)
    def configure(source_dir, tree_dir, with_tests):
        run(["cmake", "-G", "Ninja", "-S", source_dir, "-B", tree_dir, "-DCMAKE_BUILD_TYPE=Release",
             "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake", toolchain),
             "-DKESTROV_LIBJPEG_PREFIX=" + libjpeg, "-DKESTROV_TESTS=" + with_tests], root)

    configure(source, tree, tests)

    def head():
        return run(git + ["rev-parse", "HEAD"], root).strip()

    def commit(message):
        run(git + ["commit", "-q", "-a", "--allow-empty", "-m", message], root)

    def change_readme():
        with open(os.path.join(source, "README.md"), "a") as readme:
            readme.write("a change\n")

    def touch_readme():
        """README.md with another time and the same bytes: git status would refresh the index and write it."""
        readme = os.path.join(source, "README.md")
        touched = os.stat(readme).st_mtime - 100
        os.utime(readme, (touched, touched))

    def names(tree_dir, expected, what):
        with open(os.path.join(tree_dir, "KestrovRepair.exe"), "rb") as f:
            if version_value(expected) not in f.read():
                fail("%s: after %s the exe does not name %s" % (name, what, expected))

    # What happens to the sources, and what the exe then names. The build only looks: it leaves the index as it was
    # (a git command the user runs meanwhile would fail on the index.lock of a build that wrote it).
    index = os.path.join(source, ".git", "index")
    steps = [
        ("a commit between the configure and the first build", lambda: commit("second"), lambda: head()),
        ("a new commit", lambda: commit("third"), lambda: head()),
        ("a changed tracked file", change_readme, lambda: head() + "-modified"),
        ("the change committed", lambda: commit("fourth"), lambda: head()),
        ("a tracked file touched, its bytes the same", touch_readme, lambda: head()),
    ]
    for what, step, expected in steps:
        step()
        before = os.stat(index)
        run(["ninja", "KestrovRepair"], tree)
        after = os.stat(index)
        if (after.st_ino, after.st_mtime_ns, after.st_size) != (before.st_ino, before.st_mtime_ns, before.st_size):
            fail("%s: after %s the build rewrote .git/index" % (name, what))
        names(tree, expected(), what)
    relinked = run(["ninja", "KestrovRepair"], tree)
    if "Linking" in relinked or "RC object" in relinked:
        fail("%s: a build without a change built again:\n%s" % (name, relinked))
    print("%s: %d steps, each named by the next build" % (name, len(steps)))

    # The checkout reached through a symbolic link, configured as the link: git names the folder it resolves to,
    # which must still count as this checkout's top, at the configure and at the build after a new commit.
    link, linked_tree = os.path.join(root, "link"), os.path.join(root, "build-link")
    os.symlink(source, link)
    configure(link, linked_tree, "OFF")
    commit("fifth")
    run(["ninja", "KestrovRepair"], linked_tree)
    names(linked_tree, head(), "a new commit, built through a link")
    print("%s: built through a link, named" % name)


def main():
    top, work, toolchain, libjpeg = sys.argv[1:5]
    for tests in sys.argv[5:]:
        check_tree(top, work, toolchain, libjpeg, tests)
    check_commit(top, work, toolchain, libjpeg, sys.argv[5])
    if failures:
        sys.exit("%d failures" % len(failures))
    print("every resource object is built again with the file that changed")


main()
