#!/usr/bin/env python3
"""The Windows installer under Wine, in a prefix of its own made afresh:
a silent install for the user (the default) and one for all users, each
with the PATH option; what each leaves (files, registry, Start menu
entry, PATH), the installed command line converting a real file to the
right bytes and finding its catalogues, then the silent uninstaller, after
which the registry and the folders are as they were before.

  installer.py --scripts DIR --work DIR --installer EXE --stage DIR --data DIR
               --version VERSION [--files 'A;B'] [--certificate PEM]

STAGE is the folder the installer was made from: the installed files must
be its files, byte for byte, and the zip's (FILES). With a CERTIFICATE,
every installed program and the uninstaller must be signed by it. The
prefix is made in WORK; the installer missing skips the test (status 77).
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import time

NAME = "字桥"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\ziqiao"
USER_ENV = r"HKCU\Environment"
MACHINE_ENV = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
# A user's PATH as people leave it: an unexpanded variable, an empty
# element, a trailing separator.
USER_PATH = r"C:\first;%SystemRoot%\tools;;C:\last;"


class Wine:
    def __init__(self, work):
        self.work = work

    def run(self, *args, check=True, env=None, timeout=120, cwd=None):
        result = subprocess.run(["wine", *args], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout,
                                env=dict(os.environ, **(env or {})), cwd=cwd)
        if check and result.returncode != 0:
            raise AssertionError(f"wine {' '.join(args)} gave {result.returncode}:\n"
                                 f"{result.stderr.decode(errors='replace')}")
        return result

    def unix(self, windows_path):
        out = subprocess.run(["winepath", "-u", windows_path], capture_output=True,
                             text=True, timeout=60, check=True).stdout.strip()
        return pathlib.Path(out)

    def export(self, key):
        """The key and all below it as reg.exe exports it, or None."""
        out = self.work / "export.reg"
        out.unlink(missing_ok=True)
        result = self.run("reg", "export", key, str(out), "/y", check=False)
        if result.returncode != 0:
            return None
        return out.read_bytes().decode("utf-16")

    def values(self, key):
        """The values of the key itself: name (in lower case, as Windows
        compares them) to (type, value)."""
        text = self.export(key)
        if text is None:
            return None
        values = {}
        section = None
        for line in text.replace("\\\r\n  ", "").splitlines():
            if line.startswith("["):
                section = line[1:-1]
                continue
            if section is None or section.lower() != expand_hive(key).lower():
                continue
            m = re.match(r'^(@|"(?:[^"\\]|\\.)*")=(.*)$', line)
            if not m:
                continue
            name = "" if m[1] == "@" else unquote(m[1][1:-1]).lower()
            values[name] = parse_value(m[2])
        return values

    def gone(self, key):
        return self.export(key) is None


def expand_hive(key):
    for short, full in (("HKCU", "HKEY_CURRENT_USER"), ("HKLM", "HKEY_LOCAL_MACHINE")):
        if key.startswith(short + "\\"):
            return full + key[len(short):]
    return key


def unquote(text):
    return re.sub(r"\\(.)", r"\1", text)


def parse_value(text):
    if text.startswith('"'):
        return ("sz", unquote(text[1:-1]))
    if text.startswith("dword:"):
        return ("dword", int(text[6:], 16))
    m = re.match(r"hex\((\w+)\):(.*)", text)
    if m:
        data = bytes(int(b, 16) for b in m[2].split(",") if b.strip())
        if m[1] in ("2", "7"):
            kind = "expand_sz" if m[1] == "2" else "multi_sz"
            return (kind, data.decode("utf-16-le").rstrip("\0"))
        return ("hex" + m[1], data)
    return ("other", text)


def files_below(folder):
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)
    return True


def verify_signature(path, certificate, faults):
    result = subprocess.run(["osslsigncode", "verify", "-in", str(path), "-CAfile",
                             str(certificate)], capture_output=True, text=True, timeout=60)
    if result.returncode != 0 or "Signature verification: ok" not in result.stdout:
        faults.append(f"{path.name} is not signed by the test certificate:\n{result.stdout}"
                      f"{result.stderr}")


class Check:
    def __init__(self, wine, args):
        self.wine = wine
        (self.installer, self.stage, self.data, self.version) = args[:4]
        self.certificate = args[4]
        self.faults = []

    def expect(self, condition, fault):
        if not condition:
            self.faults.append(fault)
        return condition

    def snapshot(self, mode):
        root = "HKCU" if mode == "CurrentUser" else "HKLM"
        keys = [f"{root}\\{UNINSTALL}", f"{root}\\Software\\Classes\\Applications",
                f"{root}\\Software\\Classes\\.txt"]
        keys.append(USER_ENV if mode == "CurrentUser" else MACHINE_ENV)
        return {key: self.wine.export(key) for key in keys}

    def cycle(self, mode, env_key, expected_lnk_folder, expected_root):
        wine = self.wine
        label = f"{mode}:"
        before = self.snapshot(mode)
        old_path = wine.values(env_key).get("path")
        wine.run(str(self.installer), "/S", f"/{mode}", "/AddToPath", timeout=300)

        root = "HKCU" if mode == "CurrentUser" else "HKLM"
        other = "HKLM" if root == "HKCU" else "HKCU"
        entry = wine.values(f"{root}\\{UNINSTALL}")
        if not self.expect(entry, f"{label} no {root}\\{UNINSTALL}"):
            return
        self.expect(wine.gone(f"{other}\\{UNINSTALL}"), f"{label} an entry in {other} too")
        get = lambda name: entry.get(name.lower(), (None, None))[1]
        folder = get("InstallLocation") or ""
        self.expect(folder.lower() == expected_root.lower(),
                    f"{label} installed into {folder!r}, not {expected_root!r}")
        self.expect(get("DisplayName") == NAME, f"{label} DisplayName {get('DisplayName')!r}")
        self.expect(get("DisplayVersion") == self.version,
                    f"{label} DisplayVersion {get('DisplayVersion')!r}")
        self.expect(get("Publisher") == "ziqiao", f"{label} Publisher {get('Publisher')!r}")
        self.expect(get("UninstallString") == f'"{folder}\\uninstall.exe" /{mode}',
                    f"{label} UninstallString {get('UninstallString')!r}")
        size = sum(p.stat().st_size for p in self.stage.rglob("*") if p.is_file())
        self.expect(entry.get("estimatedsize") == ("dword", (size + 1023) // 1024),
                    f"{label} EstimatedSize {entry.get('estimatedsize')} for {size} bytes")

        # Exactly what was packed, and the uninstaller.
        unix = wine.unix(folder)
        self.expect(files_below(unix) == sorted(files_below(self.stage) + ["uninstall.exe"]),
                    f"{label} {unix} holds {files_below(unix)}")
        for name in files_below(self.stage):
            if (unix / name).is_file():
                self.expect((unix / name).read_bytes() == (self.stage / name).read_bytes(),
                            f"{label} {name} is not the packed file")
        if self.certificate:
            for name in ("ziqiao.exe", "ziqiao-cli.exe", "uninstall.exe"):
                verify_signature(unix / name, self.certificate, self.faults)

        lnk = wine.unix(expected_lnk_folder) / f"{NAME}.lnk"
        target = f"{folder}\\ziqiao.exe"
        self.expect(lnk.is_file() and (target.encode("utf-16-le") in lnk.read_bytes()
                                       or target.encode() in lnk.read_bytes()),
                    f"{label} no Start menu entry {lnk} for {target}")

        command = wine.values(f"{root}\\Software\\Classes\\Applications\\ziqiao.exe\\shell"
                              r"\open\command")
        self.expect(command and command.get("") == ("sz", f'"{folder}\\ziqiao.exe" "%1"'),
                    f"{label} Open with gives {command}")

        # The installed command line, run where it was installed.
        cli = f"{folder}\\ziqiao-cli.exe"
        out = wine.run(cli, "-t", "--window-format", "taohuayuan-gb2312.txt", check=False,
                       cwd=self.data)
        self.expect(out.returncode == 0 and out.stdout == (
            self.data / "taohuayuan-gb2312.window-big5.txt").read_bytes(),
                    f"{label} the installed ziqiao-cli.exe gave {out.returncode} and "
                    f"other bytes:\n{out.stderr.decode(errors='replace')}")
        out = wine.run(cli, "--bogus", check=False, env={"LANGUAGE": "zh_CN"})
        self.expect(out.returncode == 2 and "请尝试执行" in out.stderr.decode(errors="replace"),
                    f"{label} the installed ziqiao-cli.exe found no catalogue: "
                    f"{out.stderr.decode(errors='replace')}")

        new_path = wine.values(env_key).get("path")
        kind = old_path[0] if old_path else "expand_sz"
        expected_path = (old_path[1] + ";" if old_path else "") + folder
        self.expect(new_path == (kind, expected_path),
                    f"{label} PATH {new_path!r}, not {(kind, expected_path)!r}")

        # The uninstaller starts a copy of itself and ends: the copy's last
        # act is taking the folder away.
        wine.run(f"{folder}\\uninstall.exe", "/S", f"/{mode}")
        self.expect(wait_until(lambda: not unix.exists(), 120),
                    f"{label} {unix} is still there: {files_below(unix) if unix.exists() else ''}")
        self.expect(not lnk.exists(), f"{label} the Start menu entry is still there")
        after = self.snapshot(mode)
        for key in before:
            self.expect(after[key] == before[key],
                        f"{label} {key} is not as it was:\n{before[key]}\n---\n{after[key]}")
        self.expect(wine.values(env_key).get("path") == old_path,
                    f"{label} PATH not given back: {wine.values(env_key).get('Path')!r}")

    def run(self):
        wine = self.wine
        # The prefix's own folders, as the installer finds them.
        folders = {}
        for var in ("LOCALAPPDATA", "APPDATA", "ProgramW6432", "ProgramData"):
            out = wine.run("cmd", "/c", f"echo %{var}%").stdout.decode().strip()
            folders[var] = out
        wine.run("reg", "add", USER_ENV, "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", USER_PATH,
                 "/f")
        menu = r"Microsoft\Windows\Start Menu\Programs"
        self.cycle("CurrentUser", USER_ENV, f"{folders['APPDATA']}\\{menu}",
                   f"{folders['LOCALAPPDATA']}\\Programs\\ziqiao")
        self.cycle("AllUsers", MACHINE_ENV, f"{folders['ProgramData']}\\{menu}",
                   f"{folders['ProgramW6432']}\\ziqiao")
        folder = f"{folders['LOCALAPPDATA']}\\Programs\\ziqiao"
        # The user's PATH: none, one too long for NSIS's strings to hold
        # whole (never written back cut short), one that names the folder
        # already (left to the user); the PATH the installer leaves, and
        # none left after the uninstaller.
        too_long = ";".join(f"C:\\tools\\t{i:03}" for i in range(100))
        for before, during in ((None, ("expand_sz", folder)),
                               (("expand_sz", too_long), ("expand_sz", too_long)),
                               (("sz", f"C:\\x;{folder}"), ("sz", f"C:\\x;{folder}"))):
            wine.run("reg", "delete", USER_ENV, "/v", "Path", "/f", check=False)
            if before:
                wine.run("reg", "add", USER_ENV, "/v", "Path", "/t",
                         "REG_SZ" if before[0] == "sz" else "REG_EXPAND_SZ", "/d", before[1],
                         "/f")
            label = f"PATH {'none' if before is None else before[1][:40]!r}:"
            wine.run(str(self.installer), "/S", "/AddToPath", timeout=300)
            path = wine.values(USER_ENV).get("path")
            self.expect(path == during, f"{label} the installer left {path!r}, not {during!r}")
            wine.run(f"{folder}\\uninstall.exe", "/S")
            unix = wine.unix(folder)
            self.expect(wait_until(lambda: not unix.exists(), 120),
                        f"{label} {unix} is still there")
            path = wine.values(USER_ENV).get("path")
            self.expect(path == before, f"{label} the uninstaller left {path!r}")


def arguments(argv):
    parser = argparse.ArgumentParser()
    for name in ("scripts", "work", "installer", "stage", "data"):
        parser.add_argument("--" + name, type=pathlib.Path, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--files", help="what the zip holds, separated by ';'")
    parser.add_argument("--certificate", type=pathlib.Path)
    return parser.parse_args(argv)


def run_in_own_prefix(script, argv):
    """Runs `script` with `argv` under scripts/wine-env.sh in a prefix made
    afresh in WORK, which is removed after a run that passed."""
    args = arguments(argv)
    if not args.installer.is_file():
        print(f"no {args.installer}: the installer target makes it", file=sys.stderr)
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    args.work.mkdir(parents=True)
    result = subprocess.run(
        ["sh", str(args.scripts / "wine-env.sh"), str(args.work), sys.executable, script,
         *argv], env=dict(os.environ, ZIQIAO_INSTALLER_PREFIX=str(args.work)), timeout=1500)
    if result.returncode == 0:
        shutil.rmtree(args.work, ignore_errors=True)
    return result.returncode


def main():
    if os.environ.get("ZIQIAO_INSTALLER_PREFIX") is None:
        return run_in_own_prefix(os.path.abspath(__file__), sys.argv[1:])
    args = arguments(sys.argv[1:])
    check = Check(Wine(args.work), [args.installer.absolute(), args.stage, args.data,
                                    args.version, args.certificate])
    if args.files is not None:
        check.expect(files_below(args.stage) == sorted(args.files.split(";")),
                     f"the installer carries {files_below(args.stage)}, the zip {args.files}")
    check.run()
    for fault in check.faults:
        print(fault, file=sys.stderr)
    return 1 if check.faults else 0


if __name__ == "__main__":
    sys.exit(main())
