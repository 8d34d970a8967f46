#!/usr/bin/env python3
"""Every option that `ziqiao-cli --help` lists is in the man page and in both
shell completions, the man pages format without warnings, and bash really
completes the options.

    check_option_docs.py CLI SOURCE_DIR
"""

import os
import re
import shutil
import subprocess
import sys


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def options_of_help(cli):
    text = subprocess.run([cli, "--help"], check=True, capture_output=True, text=True).stdout
    found = set()
    for line in text.splitlines():
        # An option line starts with its short and long spellings.
        m = re.match(r"\s+((?:-\w, )?--[\w-]+)", line)
        if m:
            found.update(re.findall(r"--[\w-]+|-\w\b", m.group(1)))
    if len(found) < 10:
        fail("read only %d options from --help: %s" % (len(found), sorted(found)))
    return found


def check_man(path, options):
    text = open(path, encoding="utf-8").read()
    # Dashes are escaped in troff: \-\-in\-place.
    plain = text.replace("\\-", "-")
    missing = [o for o in options if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", plain)]
    if missing:
        fail("%s lacks %s" % (path, sorted(missing)))
    run = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", path],
                         capture_output=True, text=True,
                         env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
    if run.returncode != 0 or run.stderr.strip():
        fail("man %s: %s" % (path, run.stderr.strip() or run.returncode))


def check_completion_text(path, options):
    text = open(path, encoding="utf-8").read()
    missing = [o for o in options if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", text)]
    if missing:
        fail("%s lacks %s" % (path, sorted(missing)))


def check_bash_completes(path, options):
    helper = "/usr/share/bash-completion/bash_completion"
    if not os.path.exists(helper):
        fail("bash-completion is not installed")
    for option in sorted(o for o in options if o.startswith("--")):
        prefix = option[: max(4, len(option) - 3)]
        script = (
            'source %s; source %s; COMP_WORDS=(ziqiao-cli %s); COMP_CWORD=1; '
            'COMP_LINE="ziqiao-cli %s"; COMP_POINT=${#COMP_LINE}; '
            '_ziqiao_cli ziqiao-cli %s ziqiao-cli; printf "%%s\\n" "${COMPREPLY[@]}"'
            % (helper, path, prefix, prefix, prefix))
        out = subprocess.run(["bash", "-c", script], capture_output=True, text=True).stdout.split()
        if option not in [o.rstrip("=") for o in out]:
            fail("bash completes %s to %s, not %s" % (prefix, out, option))


def main():
    cli, source = sys.argv[1], sys.argv[2]
    options = options_of_help(cli)
    check_man(os.path.join(source, "share/man/ziqiao-cli.1"), options)
    check_man(os.path.join(source, "share/man/ziqiao.1"), set())
    bash = os.path.join(source, "share/completions/ziqiao-cli.bash")
    zsh = os.path.join(source, "share/completions/_ziqiao-cli")
    check_completion_text(bash, options)
    check_completion_text(zsh, options)
    check_bash_completes(bash, options)
    if shutil.which("zsh"):
        run = subprocess.run(["zsh", "-n", zsh], capture_output=True, text=True)
        if run.returncode != 0:
            fail("zsh -n %s: %s" % (zsh, run.stderr))
    print("%d options documented in the man page and both completions" % len(options))


if __name__ == "__main__":
    main()
