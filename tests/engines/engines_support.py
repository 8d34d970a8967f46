"""What the batch engines' tests share: a generated tree of BIG5 letters,
the one whole-tree run they are checked against, the comparison of two
trees, free ports, and services that cannot outlive the test."""

import contextlib
import ctypes
import os
import random
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time

# Folders whose outcome is known from their contents (or, for "blocked",
# from a file standing where their output folder must go).
LOSSY = "lossy"  # a character GB2312 lacks: status 3 under --strict
REFUSED = "refused"  # bytes that are not BIG5: status 4
BLOCKED = "blocked"  # no folder to write into: status 1

# The statuses `ziqiao-cli --help` gives them.
EXPECTED_STATUS = {LOSSY: 3, REFUSED: 4, BLOCKED: 1}

_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


def _pool():
    """Hanzi both BIG5 and GB2312 hold: text of them loses nothing."""
    pool = []
    for lead in range(0xA4, 0xC7):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            try:
                char = bytes([lead, trail]).decode("big5")
                char.encode("gb2312")
            except UnicodeError:
                continue
            pool.append(char)
    return pool


def _letter(rng, pool):
    lines = []
    for _ in range(rng.randint(3, 60)):
        words = []
        for _ in range(rng.randint(2, 14)):
            words.append("".join(rng.choice(pool) for _ in range(rng.randint(1, 4))))
            words.append(rng.choice("，，，、。；") if rng.random() < 0.8 else " 2027 ")
        end = "\r\n" if rng.random() < 0.3 else "\n"
        lines.append("".join(words) + "。" + end)
    if rng.random() < 0.2:
        lines[-1] = lines[-1].rstrip("\r\n")  # no line end after the last line
    return "".join(lines).encode("big5")


def make_tree(root, folders, files, seed):
    """Writes `folders` folders of clean BIG5 letters (`files` in all, some
    in sub-folders, some names with hanzi and blanks) under root, and the
    three folders of known outcome. Returns the folders' names, sorted."""
    rng = random.Random(seed)
    pool = _pool()
    names = [f"box{i:02d}" for i in range(folders)]
    names[min(1, folders - 1)] = "信件 01"
    for i in range(files):
        folder = os.path.join(root, names[i % folders])
        if i % 7 == 3:
            folder = os.path.join(folder, "舊信" if i % 2 else "sub")
        os.makedirs(folder, exist_ok=True)
        name = f"信 {i:03d}.txt" if i % 5 == 0 else f"letter{i:03d}.txt"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(_letter(rng, pool))
    for name, text in (
        (LOSSY, _letter(rng, pool) + "伕\n".encode("big5")),
        (REFUSED, "中文".encode("big5") + b"\x80\x80\n"),
        (BLOCKED, _letter(rng, pool)),
    ):
        os.makedirs(os.path.join(root, name))
        with open(os.path.join(root, name, "a.txt"), "wb") as f:
            f.write(_letter(rng, pool))
        with open(os.path.join(root, name, "b.txt"), "wb") as f:
            f.write(text)
    return sorted(names + [LOSSY, REFUSED, BLOCKED])


def make_output_folder(path):
    """The output folder, with the file that stops the "blocked" folder's
    conversion from writing anything."""
    os.makedirs(path)
    with open(os.path.join(path, BLOCKED), "wb") as f:
        f.write(b"in the way\n")


def read_tree(root):
    """{relative path: bytes, or None for a folder}."""
    tree = {}
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(top, name)
            key = os.path.relpath(path, root)
            if os.path.isdir(path):
                tree[key] = None
            else:
                with open(path, "rb") as f:
                    tree[key] = f.read()
    return tree


def check_same_tree(got_root, want_root, what):
    got, want = read_tree(got_root), read_tree(want_root)
    missing = sorted(set(want) - set(got))
    extra = sorted(set(got) - set(want))
    differ = sorted(k for k in set(got) & set(want) if got[k] != want[k])
    if missing or extra or differ:
        raise AssertionError(
            f"{what}: not the tree of one run: missing {missing[:5]}, "
            f"extra {extra[:5]}, different {differ[:5]}"
        )
    files = sum(1 for v in want.values() if v is not None)
    if files == 0:
        raise AssertionError(f"{what}: the reference tree is empty")
    return files


def recipe_blocks(readme):
    """The indented shell blocks of the README's "many machines" section."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n## Many machines\n", 1)[1].split("\n## ", 1)[0]
    blocks, current = [], []
    for line in section.split("\n") + [""]:
        if line.startswith("    "):
            current.append(line[4:])
        elif current and line.strip() == "":
            current.append("")
        elif current:
            blocks.append("\n".join(current).strip("\n") + "\n")
            current = []
    if current:
        blocks.append("\n".join(current).strip("\n") + "\n")
    return blocks


def recipe(readme, marker):
    """The one block of the section that holds marker."""
    found = [b for b in recipe_blocks(readme) if marker in b]
    if len(found) != 1:
        raise AssertionError(f"README: {len(found)} blocks hold {marker!r}, not one")
    return found[0]


def check_against_one_run(cli, args, folders, work, what):
    """The tree under work/out is what one run over every folder writes
    into work/ref, whose status is the first of 1, 4, 3 (every kind of
    folder is there). Returns the files compared and the run's seconds."""
    make_output_folder(os.path.join(work, "ref"))
    start = time.monotonic()
    status = subprocess.run(
        [cli, *args, "-r", "-d", "ref", *[f"letters/{n}" for n in folders]],
        cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120,
    ).returncode
    seconds = time.monotonic() - start
    if status != 1:
        raise AssertionError(f"the one run's status is {status}, not 1 (the first of 1, 4, 3)")
    files = check_same_tree(os.path.join(work, "out"), os.path.join(work, "ref"), what)
    return files, seconds


def free_ports(count):
    """Ports free now on the loopback; a clash with another run is caught
    by the caller's retry."""
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def private_folder(prefix):
    """A fresh folder that others may pass through but not list: munged
    wants that of every folder above its socket, so one under a private
    TMPDIR gives way to the system's own temporary folder."""
    base = tempfile.gettempdir()
    if not _passable(base):
        saved = {k: os.environ.pop(k) for k in ("TMPDIR", "TEMP", "TMP") if k in os.environ}
        tempfile.tempdir = None
        base = tempfile.gettempdir()
        os.environ.update(saved)
    if not _passable(base):
        raise AssertionError(f"{base}: not a temporary folder every user may pass through")
    path = tempfile.mkdtemp(prefix=prefix, dir=base)
    os.chmod(path, 0o711)
    return path


def _passable(path):
    path = os.path.realpath(path)
    while True:
        try:
            if not os.stat(path).st_mode & stat.S_IXOTH:
                return False
        except OSError:
            return False
        if path == os.path.dirname(path):
            return True
        path = os.path.dirname(path)


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


@contextlib.contextmanager
def services(prefix, seconds):
    """A private folder and the Services of a test, both gone after it,
    whatever way it ends; the test may change folder meanwhile."""
    tmp = private_folder(prefix)
    cwd = os.getcwd()
    started = Services(tmp, seconds)
    try:
        yield tmp, started
    finally:
        os.chdir(cwd)
        try:
            started.stop()
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


class Deadline(Exception):
    pass


def _raise_deadline(signum, frame):
    raise Deadline(f"signal {signum}: the test ran out of time")


class Services:
    """Daemons started in process groups of their own, each killed should
    the test die; whatever they fork away (slurmstepd) is adopted by the
    test, so that stop() ends it too. A deadline below ctest's TIMEOUT, and
    ctest's SIGTERM, end the test through stop()."""

    def __init__(self, folder, seconds):
        self.folder = folder
        self.procs = []
        _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        signal.signal(signal.SIGALRM, _raise_deadline)
        signal.signal(signal.SIGTERM, _raise_deadline)
        signal.alarm(seconds)

    def start(self, name, argv, env):
        log = open(os.path.join(self.folder, name + ".log"), "wb")
        proc = subprocess.Popen(
            argv,
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=subprocess.STDOUT,
            env=env,
            start_new_session=True,
            preexec_fn=_die_with_parent,
        )
        log.close()
        self.procs.append((name, proc))
        return proc

    def check_running(self):
        for name, proc in self.procs:
            if proc.poll() is not None:
                raise AssertionError(f"{name} ended with status {proc.returncode}\n{self.logs()}")

    def logs(self):
        text = []
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log"):
                with open(os.path.join(self.folder, name), "rb") as f:
                    tail = f.read()[-3000:].decode("utf-8", "replace")
                text.append(f"--- {name}\n{tail}")
        return "\n".join(text)

    def stop(self, names=None):
        """Stops the services named (all, and what is left below the test,
        by default)."""
        chosen = [(n, p) for n, p in self.procs if names is None or n in names]
        if names is None:
            signal.alarm(0)
        for _, proc in reversed(chosen):
            _signal_group(proc.pid, signal.SIGTERM)
        for _, proc in reversed(chosen):
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            _signal_group(proc.pid, signal.SIGKILL)
            proc.wait()
        self.procs = [(n, p) for n, p in self.procs if (n, p) not in chosen]
        if names is None:
            left = _kill_descendants()
            if left:
                raise AssertionError(f"processes left below the test: {left}")


def _signal_group(pid, sig):
    try:
        os.killpg(pid, sig)
    except ProcessLookupError:
        pass


def _children():
    me = str(os.getpid())
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    line = f.read()
            except OSError:
                continue
            parents[entry] = line[line.rindex(")") + 2 :].split()[1]
    found, frontier = set(), {me}
    while frontier:
        frontier = {p for p, parent in parents.items() if parent in frontier} - found
        found |= frontier
    return [int(p) for p in found]


def _kill_descendants():
    """Ends whatever is left below the test, and reaps it."""
    for _ in range(50):
        left = _children()
        if not left:
            return []
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        while True:
            try:
                if os.waitpid(-1, os.WNOHANG)[0] == 0:
                    break
            except ChildProcessError:
                break
        time.sleep(0.1)
    return _children()
