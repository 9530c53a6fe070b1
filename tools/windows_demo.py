#!/usr/bin/env python3
"""Plays the demo sessions with the Windows zandor.exe and PAZ.gm under wine and
with the native build, each in a workspace of its own, and requires the two
session logs to be equal once the workspace and module paths are written alike.

tools/windows_demo.py NATIVE_BUILD WINDOWS_BUILD WORK_DIR
(wine's settings, WINEPREFIX and the rest, come from the environment)"""
import difflib
import os
import re
import shutil
import subprocess
import sys

SESSIONS = [("mapdb", [], "demo.zs"), ("dbase", ["--dbase"], "demo-dbase.zs")]


def windows_path(path):
    """The path as a Windows program under wine sees it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(command, cwd, log):
    with open(log, "wb") as out:
        done = subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=900)
    if done.returncode != 0:
        sys.stdout.write(open(log, encoding="utf-8", errors="replace").read()[-3000:])
        sys.exit(f"== {' '.join(command[:2])} stopped with status {done.returncode} (log {log})")


def normalised(log, workspace, windows):
    # line ends of either system (wine's console adds a CR to every LF)
    with open(log, encoding="utf-8", errors="replace", newline="") as f:
        text = re.sub(r"\r+\n", "\n", f.read())
    text = re.sub(r"^Modul .*: ", "Modul PAZ.gm: ", text, count=1, flags=re.M)
    roots = [workspace]
    if windows:
        plain = windows_path(workspace)
        # as printed, and as escaped inside the quoted texts of the log
        roots = [plain.replace("\\", "\\\\"), plain, plain.replace("\\", "/")]
    for root in roots:
        # the root with the separator that follows it, of either kind
        text = re.sub(re.escape(root) + r"(\\\\|\\|/)?", "<WS>/", text)
    # the host's folder for maps never saved
    text = re.sub(r"[^\s\"]*zandor-\w{6}(\\\\|\\|/)", "<TEMP>/", text)
    lines = text.split("\n")
    if windows:
        # Below those folders, the separators the host wrote: doubled in the
        # module's quoted texts (where a single one starts an escape such as
        # \r), single elsewhere.
        for i, line in enumerate(lines):
            separator = r"\\\\" if line.startswith("  modul:") else r"\\"
            lines[i] = re.sub(r"<(WS|TEMP)>/[^\s\"]*", lambda m: re.sub(separator, "/", m.group(0)), line)
    return lines


def main():
    native_build, windows_build, work = (os.path.abspath(a) for a in sys.argv[1:4])
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    scripts = os.path.join(source, "refhost", "zandor", "demo")
    native = [os.path.join(native_build, "refhost", "zandor")]
    wine = ["wine", os.path.join(windows_build, "refhost", "zandor.exe")]
    module = {False: os.path.join(native_build, "PAZ.gm"), True: windows_path(os.path.join(windows_build, "PAZ.gm"))}
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failed = False
    for name, flags, script in SESSIONS:
        logs = {}
        for windows in (False, True):
            zandor = wine if windows else native
            workspace = os.path.join(work, ("windows-" if windows else "native-") + name)
            path = windows_path(workspace) if windows else workspace
            run(zandor + ["demo-data", path] + flags, work, workspace + "-data.log")
            os.makedirs(os.path.join(workspace, "Export"), exist_ok=True)
            script_path = os.path.join(scripts, script)
            log = workspace + ".log"
            run(zandor + ["--module", module[windows], "--registry", "registry", "--settings",
                          "Zandor/nastaveni.txt", "run", windows_path(script_path) if windows else script_path],
                workspace, log)
            logs[windows] = normalised(log, workspace, windows)
        if logs[False] != logs[True]:
            failed = True
            print(f"== {script}: the Windows session's log differs from the native one")
            sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(
                logs[False], logs[True], "native", "windows", lineterm="", n=1))
        else:
            print(f"== {script}: {len(logs[True])} lines, the same on Windows as natively")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main()
